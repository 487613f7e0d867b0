// Nothing zentrova-cli or the simulator writes destroys anything: outputs
// onto devices, FIFOs, folders and links; reports onto the run's own files;
// an image changed while a download waits; the dry run's scratch folder.

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "lzh/CompressedImageFile.h"
#include "lzh/Decoder.h"
#include "tests/cli/CliFixture.h"
#include "tests/lzh/BitString.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using FileSafetyTest = CliTest;

// The cause and hint lines of a failure, trimmed.
QStringList Explained(const QString& err) {
  QStringList lines;
  for (const QString& line : err.split(u'\n')) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QStringLiteral("cause: ")) ||
        trimmed.startsWith(QStringLiteral("hint: "))) {
      lines << trimmed;
    }
  }
  return lines;
}

bool IsCharacterDevice(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

TEST_F(FileSafetyTest, AnOutputThatIsNoFileIsWrittenIntoOrRefusedAndNeverReplaced) {
  const QByteArray image = TaggedImage(5000);
  Write("fw.img", image);
  Write("m.mot", QByteArray::fromStdString(DataRecordLine(1, 0x8000, {'R', 'E', 'V'})) + "\n");
  ASSERT_EQ(Cli({"compress", "fw.img", "--output", "packed.img"}).exitCode, 0);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  ASSERT_TRUE(QFile::link(QStringLiteral("nowhere.img"), m_dir.filePath("dangling.img")));
  const QStringList commands[] = {
      {"compress", "fw.img", "--output"},
      {"decompress", "packed.img", "--output"},
      {"convert", "--module", "m.mot", "--output"},
  };
  struct Target {
    const char* output;
    int exitCode;
    const char* cause;  // "" when the output is written
    const char* hint;
  };
  const Target targets[] = {
      {"/dev/null", 0, "", ""},
      {"folder", 1, "cause: cannot write folder: it is a folder (left as it was)",
       "hint: name a regular file (or a new one) as the output"},
      {"dangling.img", 1,
       "cause: cannot write dangling.img: it is a symbolic link to nothing (left as it was)",
       "hint: name a regular file (or a new one) as the output"},
  };
  for (const QStringList& command : commands) {
    for (const Target& target : targets) {
      SCOPED_TRACE((command.join(' ') + ' ' + target.output).toStdString());
      const Result result = Cli(command + QStringList{target.output});
      EXPECT_EQ(result.exitCode, target.exitCode) << result.err.toStdString();
      if (*target.cause != '\0') {
        EXPECT_EQ(Explained(result.err), (QStringList{target.cause, target.hint}))
            << result.err.toStdString();
      }
    }
  }
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));
  EXPECT_TRUE(QFileInfo(m_dir.filePath("folder")).isDir());
  EXPECT_TRUE(QDir(m_dir.filePath("folder")).isEmpty());
  EXPECT_TRUE(QFileInfo(m_dir.filePath("dangling.img")).isSymLink());
  EXPECT_FALSE(QFile::exists(m_dir.filePath("nowhere.img")));
}

TEST_F(FileSafetyTest, StandardOutputAndAFifoWithAReaderGetTheBytes) {
  const QByteArray image = TaggedImage(40000);
  Write("fw.img", image);
  const Result result = Shell(
      QStringLiteral("set -e\n"
                     "\"$CLI\" compress fw.img --output packed.img\n"
                     "\"$CLI\" decompress packed.img --output /dev/stdout | cat > piped.img\n"
                     "mkfifo pipe\n"
                     "cat pipe > from-fifo.img & \"$CLI\" compress fw.img --output pipe; wait\n"
                     "test -p pipe && echo still a fifo\n"));
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out, QStringLiteral("still a fifo\n"));
  EXPECT_EQ(Read("piped.img"), image);
  EXPECT_EQ(Read("from-fifo.img"), Read("packed.img"));
}

TEST_F(FileSafetyTest, AReportOntoAFileOfTheRunOrThatCannotBeMadeStopsBeforeAnyRouter) {
  const QByteArray image = TaggedImage(3000);
  Write("fw.img", image);
  Write("fw.mot", QByteArray::fromStdString(DataRecordLine(
                      1, 0, std::vector<std::uint8_t>(image.begin(), image.begin() + 200))) +
                      "\n");
  const QString port = StartRouter("ready");
  const QByteArray hosts = "127.0.0.1:" + port.toLatin1() + "\n";
  Write("hosts.txt", hosts);
  ASSERT_EQ(::link(QFile::encodeName(m_dir.filePath("fw.img")).constData(),
                   QFile::encodeName(m_dir.filePath("hard.img")).constData()),
            0);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  const QStringList download{"download", "--host", "127.0.0.1", "--port", port, "--yes"};
  struct Case {
    const char* name;
    QStringList arguments;
    const char* cause;
  };
  const Case cases[] = {
      {"the image", download + QStringList{"--report", "fw.img", "fw.img"},
       "cause: fw.img is the same file as fw.img, which this run also reads or writes"},
      {"a link to the image", download + QStringList{"--report", "hard.img", "fw.img"},
       "cause: hard.img is the same file as fw.img, which this run also reads or writes"},
      {"the hosts file",
       QStringList{"download", "--hosts", "hosts.txt", "--yes", "--report", "hosts.txt", "fw.img"},
       "cause: hosts.txt is the same file as hosts.txt, which this run also reads or writes"},
      {"the image converted from the S-record file",
       download + QStringList{"--base-address", "0", "--report", "./fw.img", "fw.mot"},
       "cause: ./fw.img is the same file as fw.img, which this run also reads or writes"},
      {"a folder that does not exist",
       download + QStringList{"--report", "no/such/dir/r.json", "fw.img"},
       "cause: cannot write no/such/dir/r.json: no such file or folder"},
      {"a folder", download + QStringList{"--report", "folder", "fw.img"},
       "cause: cannot write folder: it is a folder (left as it was)"},
      {"a capture onto the image", download + QStringList{"--record", "fw.img", "fw.img"},
       "cause: fw.img is the same file as fw.img, which this run also reads or writes"},
      {"a capture onto the report",
       download + QStringList{"--report", "r.json", "--record", "r.json", "fw.img"},
       "cause: r.json is the same file as r.json, which this run also reads or writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    const QString option = c.arguments[c.arguments.size() - 3];  // OPTION FILE IMAGE
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("zentrova-cli download: ") + option + u' '))
        << result.err.toStdString();
    const QStringList explained = Explained(result.err);
    ASSERT_EQ(explained.size(), 2) << result.err.toStdString();
    EXPECT_EQ(explained.front(), QString::fromUtf8(c.cause));
    EXPECT_TRUE(result.out.isEmpty())
        << "nothing was prepared or sent: " << result.out.toStdString();
  }
  EXPECT_EQ(Read("fw.img"), image);
  EXPECT_EQ(Read("hosts.txt"), hosts);

  // The router saw none of them: its first connection is this download's.
  const Result good = Cli(download + QStringList{"--report", "good.json", "fw.img"});
  EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
  const Result router = Finish(m_router);
  EXPECT_EQ(router.out.count(QStringLiteral("connection from")), 1) << router.out.toStdString();
  EXPECT_EQ(Read("received.img"), image);
}

TEST_F(FileSafetyTest, TheRouterGetsTheBytesHashedThoughTheFileIsRewrittenDuringThePause) {
  const QByteArray image = TaggedImage(1 << 20, {}, 9);
  const QString path = Write("fw.img", image);
  QProcess router, cli;
  const QString port = StartRouterIn(router, "normal");
  StartCli(cli, {"download", "--host", "127.0.0.1", "--port", port, "--yes", "--report", "r.json",
                 "fw.img"});
  // The image is taken before the first connection; the switch to download
  // mode then leaves 3 seconds before a byte of it goes out.
  QByteArray out;
  while (!out.contains("Connecting...") && cli.waitForReadyRead(10000)) {
    out += cli.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("Connecting...")) << out.toStdString();
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // in place: same inode, same length
    file.write(QByteArray(image.size(), 'x'));
  }
  const Result result = Finish(cli);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(Finish(router).exitCode, 0);
  EXPECT_EQ(Read("received.img"), image);
  const QJsonObject report = QJsonDocument::fromJson(Read("r.json")).object();
  EXPECT_EQ(report["image"].toObject()["sha256"].toString().toLatin1(),
            QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
}

TEST_F(FileSafetyTest, ANamedSha256IsCheckedOnTheBytesToSendBeforeAnyIsSent) {
  const QByteArray image = TaggedImage(20000);
  Write("fw.img", image);
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
  const QString port = StartRouter("ready");
  const QStringList download{"download", "--host", "127.0.0.1", "--port", port, "--yes"};

  const Result wrong = Cli(download + QStringList{"--sha256", QString(64, u'0'), "fw.img"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(wrong.err.contains(
      QStringLiteral("The image's SHA-256 is not the one given; nothing was sent.\n")))
      << wrong.err.toStdString();
  const QString cause = Explained(wrong.err).value(0);
  EXPECT_TRUE(cause.startsWith(QStringLiteral("cause: the SHA-256 of ")) &&
              cause.endsWith(
                  QStringLiteral("fw.img is %1, not the one given; nothing was sent").arg(digest)))
      << cause.toStdString();
  const Result malformed = Cli(download + QStringList{"--sha256", "12ab", "fw.img"});
  EXPECT_EQ(malformed.exitCode, 2);
  EXPECT_TRUE(malformed.err.contains(
      QStringLiteral("--sha256 takes the 64 hexadecimal digits of a SHA-256")));

  // The published digest, in capitals as releases often print it: sent.
  const Result right = Cli(download + QStringList{"--sha256", digest.toUpper(), "fw.img"});
  EXPECT_EQ(right.exitCode, 0) << right.err.toStdString();
  const Result router = Finish(m_router);
  EXPECT_EQ(router.out.count(QStringLiteral("connection from")), 1) << router.out.toStdString();
  EXPECT_EQ(Read("received.img"), image);
}

TEST_F(FileSafetyTest, TheDryRunsScratchFolderGoesWhateverTheNames) {
  const QByteArray image = TaggedImage(3000);
  Write("image.mot", QByteArray::fromStdString(DataRecordLine(
                         1, 0, std::vector<std::uint8_t>(image.begin(), image.begin() + 200))) +
                         "\n");
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("tmp")));
  const Result result = Shell(QStringLiteral(
      "set -e; export LANG=C.UTF-8 LC_ALL=C.UTF-8 TMPDIR=\"$PWD/tmp\"\n"
      "mot=$(printf 'caf\\351.mot'); cp image.mot \"$mot\"\n"
      "for compress in --compress --no-compress; do\n"
      "  \"$CLI\" download --dry-run $compress --base-address 0 \"$mot\" >/dev/null\n"
      "done\n"));
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  // The version box of each run, and no complaint about a folder left behind.
  EXPECT_EQ(result.err, QStringLiteral("Firmware version 3.0.1 .\n").repeated(2));
  EXPECT_TRUE(QDir(m_dir.filePath("tmp")).isEmpty());
}

TEST_F(FileSafetyTest, InfoGivesTheDecodersReasonForACompressedImageThatExpandsTooFar) {
  // One literal, then blocks of 65535 matches of 256 bytes each (codes of a
  // single symbol cost no bits): over 256 MiB from a stream of some 120 bytes.
  BitString bits;
  const auto block = [&bits](unsigned items, unsigned mainSymbol) {
    bits.Field(16, items)
        .Field(5, 0)
        .Field(5, 0)
        .Field(9, 0)
        .Field(9, mainSymbol)
        .Field(4, 0)
        .Field(4, 0);
  };
  block(1, 'A');
  for (int i = 0; i < 17; ++i) block(65535, 509);
  const std::vector<std::uint8_t> stream = bits.Bytes();
  Write("huge.img", QByteArray(reinterpret_cast<const char*>(stream.data()),
                               static_cast<qsizetype>(stream.size())) +
                        QByteArray(kCompressedImageTrailer, kCompressedImageTrailerSize));
  const QString reason = QString::fromUtf8(DescribeDecodeError(DecodeError::OutputLimit).data());
  for (const QStringList& arguments :
       {QStringList{"info", "huge.img"}, QStringList{"decompress", "huge.img"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Result result = Cli(arguments);
    EXPECT_EQ(result.exitCode, 1);
    const QStringList explained = Explained(result.err);
    ASSERT_FALSE(explained.isEmpty()) << result.err.toStdString();
    EXPECT_TRUE(explained.front().contains(reason)) << result.err.toStdString();
  }
  EXPECT_TRUE(Cli({"info", "huge.img"}).err.startsWith(QStringLiteral("Error in file format\n")));
}

TEST_F(FileSafetyTest, TheSimulatorRefusesASaveItCannotWriteAtStartUp) {
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  struct Case {
    QStringList arguments;
    const char* why;
  };
  const Case cases[] = {
      {{"--save", "no/dir/x.img"}, "no such file or folder"},
      {{"--save", "folder"}, "it is a folder"},
      {{"--routers", "2", "--save", "no/dir"}, "no such file or folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess sim;
    StartProgram(sim, "zentrova-router-sim",
                 QStringList{"--listen", "127.0.0.1:0", "--once"} + c.arguments, m_dir.path());
    const Result result = Finish(sim, 10000);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("zentrova-router-sim: cannot save to ")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.why))) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("listening"))) << result.out.toStdString();
  }
}

}  // namespace
}  // namespace zentrova::test
