// The router receives exactly the image that was chosen, shown and verified,
// or nothing: zentrova-cli run as users run it, also several at once in one
// folder, against simulator processes on loopback.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <span>

#include "lzh/Decoder.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using IntegrityTest = CliTest;

// Parts of messages that several commands share; the tests look for them within the error output,
// whatever file name stands before them.
const QString kNotRegular = QStringLiteral("is not a regular file");
const QString kIsTheSource = QStringLiteral("is the source file itself");

// The image a compressed image file decodes to; empty when it does not decode.
QByteArray Decoded(const QByteArray& file) {
  // The span only views the bytes of `file`, which outlives the call; the result is copied into a
  // QByteArray of its own on return.
  const DecodeResult result =
      DecompressImage(std::span(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                static_cast<std::size_t>(file.size())),
                      std::size_t{64} << 20);
  // Callers compare the result with an image that is not empty, so a file that fails to decode
  // also fails their comparison without a check of its own.
  if (!result.Ok()) return {};
  return QByteArray(reinterpret_cast<const char*>(result.bytes.data()),
                    static_cast<qsizetype>(result.bytes.size()));
}

// Files whose names start with a dot: what a writer left behind.
QStringList HiddenFiles(const QString& folder) {
  // QDir leaves out names with a leading dot unless Hidden is asked for, and Files keeps "." and
  // ".." out of the list.
  return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// Two downloads share a folder and differ in source, router and image length (90000 and 40000
// bytes). If they shared an intermediate file, one router could receive the other's image or a
// mixture.
TEST_F(IntegrityTest, CompressedDownloadsStartedTogetherInOneFolderEachSendTheirOwnImage) {
  const QByteArray imageA = TaggedImage(90000, {}, 1);
  const QByteArray imageB = TaggedImage(40000, {}, 7);
  Write("A.mot", SRecords(imageA, 0x10000));
  Write("B.mot", SRecords(imageB, 0x10000));
  // The overlap depends on how the processes happen to be scheduled, so it is tried three times.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QProcess routerA, routerB, cliA, cliB;
    const QString portA = StartRouterIn(routerA, "ready", "a.received");
    const QString portB = StartRouterIn(routerB, "ready", "b.received");
    // The base address is hexadecimal and equals the 0x10000 given to SRecords, so the image
    // starts at offset 0 and its tag stays in place.
    const QStringList common{"download",   "--host",         "127.0.0.1", "--yes",
                             "--compress", "--base-address", "10000"};
    StartCli(cliA, common + QStringList{"--port", portA, "A.mot"});
    StartCli(cliB, common + QStringList{"--port", portB, "B.mot"});
    // Waiting begins only after both programs were started; finishing A before starting B would
    // take away the overlap under test.
    const Result a = Finish(cliA);
    const Result b = Finish(cliB);
    EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(b.exitCode, 0) << b.err.toStdString();
    // A router that got more bytes than announced, or fewer, exits 1.
    EXPECT_EQ(Finish(routerA).exitCode, 0);
    EXPECT_EQ(Finish(routerB).exitCode, 0);
    // The routers were sent compressed images, so what they stored is decoded before it is
    // compared. Both have ended by now, so their files are complete.
    EXPECT_EQ(Decoded(Read("a.received")), imageA);
    EXPECT_EQ(Decoded(Read("b.received")), imageB);
  }
  EXPECT_TRUE(HiddenFiles(m_dir.path()).isEmpty())
      << HiddenFiles(m_dir.path()).join(' ').toStdString();
}

// Both runs write the same default output, Inter.img. Either may come last, so the test does not
// ask whose image it is, only that it is one of them whole.
TEST_F(IntegrityTest, CompressRunsInOneFolderLeaveOneWholeInterImg) {
  const QByteArray big = TaggedImage(300000, {}, 3);
  const QByteArray small = TaggedImage(2000, {}, 5);
  Write("big.img", big);
  Write("small.img", small);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QProcess first, second;
    StartCli(first, {"compress", "big.img"});
    StartCli(second, {"compress", "small.img"});
    EXPECT_EQ(Finish(first).exitCode, 0);
    EXPECT_EQ(Finish(second).exitCode, 0);
    const QByteArray inter = Decoded(Read("Inter.img"));
    // A mixture of the two, or a file cut short, would decode to something else or to nothing, and
    // an empty result equals neither input.
    EXPECT_TRUE(inter == big || inter == small) << "Inter.img decodes to neither input";
  }
  EXPECT_TRUE(HiddenFiles(m_dir.path()).isEmpty());
}

// The output is named in six ways that lead to the source: the same name, a symbolic link, a hard
// link, the default output name, the same name for convert, and a path spelled with "./".
// Comparing the names as text would miss the links and the last one.
TEST_F(IntegrityTest, AnOutputThatIsItsSourceIsRefusedAndTheSourceKept) {
  const QByteArray image = TaggedImage(5000);
  const QByteArray records = SRecords(image, 0x8000);
  struct Case {
    const char* name;
    const char* setUp;  // shell commands that make the names
    QStringList arguments;
    const char* source;
  };
  const Case cases[] = {
      {"same name", "", {"compress", "same.img", "--output", "same.img"}, "same.img"},
      {"symbolic link",
       "ln -s same.img link.img",
       {"compress", "same.img", "--output", "link.img"},
       "same.img"},
      {"hard link",
       "ln same.img hard.img",
       {"compress", "same.img", "--output", "hard.img"},
       "same.img"},
      {"Inter.img compressed in its own folder",
       "cp same.img Inter.img",
       {"compress", "Inter.img"},
       "Inter.img"},
      {"converted onto itself", "", {"convert", "--module", "m.mot", "--output", "m.mot"}, "m.mot"},
      {"decompressed onto itself",
       "",
       {"decompress", "same.img", "--output", "./same.img"},
       "same.img"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each row and before the set-up, whose ln and cp commands need same.img to
    // exist.
    Write("same.img", image);
    Write("m.mot", records);
    ASSERT_EQ(Shell(QString::fromLatin1(c.setUp)).exitCode, 0);
    // Read after the set-up, because in one row the source is Inter.img, which only the set-up
    // makes.
    const QByteArray before = Read(QString::fromLatin1(c.source));
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(kIsTheSource)) << result.err.toStdString();
    // A refusal is not enough: a program that opened its output for writing before it compared the
    // files would already have emptied the source.
    EXPECT_EQ(Read(QString::fromLatin1(c.source)), before);
    // Takes away the names this row made, so that the next one starts from the two sources alone;
    // -f because no row makes all three.
    Shell(QStringLiteral("rm -f link.img hard.img Inter.img"));
  }
}

TEST_F(IntegrityTest, AFifoIsRefusedAtOnceByEveryCommand) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("fifo.img")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("fifo.mot")).constData(), 0600), 0);
  // The rows with a host name port 1, where no router was started. The message expected is still
  // the one about the file, so the file has to be refused before a failed connection can end the
  // run.
  const QStringList cases[] = {
      {"info", "fifo.img"},
      {"convert", "--base-address", "0", "fifo.mot"},
      {"convert", "--module", "fifo.mot"},
      {"compress", "fifo.img"},
      {"decompress", "fifo.img"},
      {"download", "--dry-run", "fifo.img"},
      {"download", "--dry-run", "--base-address", "0", "fifo.mot"},
      {"download", "--host", "127.0.0.1", "--port", "1", "--yes", "fifo.img"},
      {"module", "--host", "127.0.0.1", "--port", "1", "--address", "8000", "--yes", "fifo.img"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // Nothing ever writes into the FIFOs: a command that opened one for
    // reading would wait for ever, so the program runs in a process of its
    // own that is given up on after a while.
    QProcess cli;
    StartCli(cli, arguments);
    // Ten seconds bound the wait. A program stuck on opening the FIFO is then reported as a
    // failure of its row and does not hold up the whole test.
    const Result result = Finish(cli, 10000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(kNotRegular)) << result.err.toStdString();
  }
}

// fw.img is both the user's own file and the default name that converting fw.mot would write, so a
// dry run that converted in place would overwrite it.
TEST_F(IntegrityTest, DryRunLeavesEveryFileOfTheUserAsItWas) {
  const QByteArray image = TaggedImage(3000);
  Write("fw.mot", SRecords(image, 0));
  Write("fw.img", image);
  // Hidden names are listed too, so a temporary file left behind shows up as a difference.
  const QStringList before =
      QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  struct Case {
    const char* base;
    int exitCode;
  };
  // 10000 puts every record below the base: the conversion fails. FFFFFFFF
  // shifts the image, whose tag then misses offset 8. Whatever the outcome,
  // fw.img is the user's, and stays.
  for (const Case& c : {Case{"10000", 1}, Case{"FFFFFFFF", 1}, Case{"0", 0}}) {
    SCOPED_TRACE(c.base);
    // Each base address is run with and without compression, as the two could leave different
    // files behind; the outcome must not depend on the option.
    for (const char* compress : {"--compress", "--no-compress"}) {
      const Result result =
          Cli({"download", "--dry-run", compress, "--base-address", c.base, "fw.mot"});
      EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
      EXPECT_EQ(Read("fw.img"), image);
      EXPECT_EQ(
          QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
          before);
    }
  }
  // The loop has already shown that this very command leaves no Inter.img in the folder; it is run
  // again here for its output, which names that file all the same.
  const Result compressed =
      Cli({"download", "--dry-run", "--compress", "--base-address", "0", "fw.mot"});
  EXPECT_TRUE(compressed.out.contains(QStringLiteral("Would send Inter.img: ")));
  EXPECT_TRUE(
      compressed.out.contains(QStringLiteral("Firmware version 3.0.1 ., compressed and verified")))
      << compressed.out.toStdString();
}

// The header is 15 bytes: 8 for the name, 4 for REV- and 3 for the version. At 12 bytes the tag is
// whole but the version is missing, at 13 and 14 it is cut, and 15 is the first length accepted.
TEST_F(IntegrityTest, AFileShorterThanTheHeaderIsNeverSent) {
  const QByteArray header = TaggedImage(15);
  for (const int size : {12, 13, 14, 15}) {
    SCOPED_TRACE(size);
    const QString path = Write("short.img", header.left(size));
    const Result result = Cli({"download", "--dry-run", path});
    EXPECT_EQ(result.exitCode, size == 15 ? 0 : 1);
    // Compared as two truth values, so the message must appear for the short files and must not
    // appear for the whole header.
    EXPECT_EQ(result.err.contains(QStringLiteral("Error in file format")), size < 15);
  }
}

TEST_F(IntegrityTest, NamesThatAreNotUtf8WorkInEveryCommand) {
  // "café" in Latin-1: one byte 0xE9 that is no UTF-8, under a UTF-8 locale.
  const QByteArray image = TaggedImage(5000);
  // Started first, because its port becomes part of the script.
  const QString port = StartRouter("ready");
  // The names are made by printf inside the shell (octal 351 is 0xE9), so the lone byte never
  // passes through a QString, which could not carry it unchanged. With set -e the first command
  // that fails ends the script, so "all passed" is printed only when each one succeeded.
  const QString script =
      QStringLiteral(
          "set -e; export LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
          "img=$(printf 'caf\\351.img'); mot=$(printf 'CAF\\351.MOT')\n"
          "cp image.bin \"$img\"; cp image.mot \"$mot\"\n"
          "\"$CLI\" info \"$img\"\n"
          "\"$CLI\" download --dry-run \"$img\"\n"
          "\"$CLI\" download --dry-run --no-compress --base-address 0 \"$mot\"\n"
          "\"$CLI\" compress \"$img\" --output c.img\n"
          "\"$CLI\" module --host 127.0.0.1 --port %1 --address 0 --yes \"$img\" >/dev/null\n"
          "echo all passed\n")
          .arg(port);
  Write("image.bin", image);
  Write("image.mot", SRecords(image, 0));
  const Result result = Shell(script);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_TRUE(result.out.endsWith(QStringLiteral("all passed\n"))) << result.out.toStdString();
  // Waiting for the router to end comes before reading its file, which might otherwise still be
  // incomplete.
  EXPECT_EQ(Finish(m_router).exitCode, 0);
  // The module command sends the file as it is, so the bytes are compared without decoding.
  EXPECT_EQ(Read("received.img"), image);
}

TEST_F(IntegrityTest, SignalsDuringATransferCloseItInOrder) {
  const QString path = Write("fw.img", TaggedImage(3000));
  struct Case {
    int signal;
    int exitCode;
  };
  // The usual shell convention of 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM
  // is 15 and gives 143.
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    QProcess router, cli;
    const QString port = StartRouterIn(router, "silent");
    StartCli(cli,
             {"download", "--host", "127.0.0.1", "--port", port, "--yes", "--timeout", "0", path});
    // The router never answers the query: the transfer waits in the event loop.
    QByteArray seen;
    // The router's own output tells when the query has arrived. A signal sent earlier could hit
    // the program while it is still starting and test something else. Output may come in pieces,
    // so it is gathered until the words are complete, or until ten seconds pass without more.
    while (!seen.contains("not answering") && router.waitForReadyRead(10000)) {
      seen += router.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("not answering"));
    ::kill(static_cast<pid_t>(cli.processId()), c.signal);
    const Result result = Finish(cli, 15000);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Checked at the end of the output, so nothing may be printed after the line about the
    // cancelled download.
    EXPECT_TRUE(result.out.endsWith(QStringLiteral("Connecting...\nDownload cancelled\n")))
        << result.out.toStdString();
    router.kill();
    router.waitForFinished();
  }
}

TEST_F(IntegrityTest, DecompressAndInfoReadACompressedImage) {
  const QByteArray image = TaggedImage(20000);
  Write("fw.img", image);
  // Without --output the result goes to Inter.img, which each of the steps below reads.
  ASSERT_EQ(Cli({"compress", "fw.img"}).exitCode, 0);

  const Result info = Cli({"info", "Inter.img"});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(info.out.startsWith(QStringLiteral("Firmware version 3.0.1 .\nCompressed (-lh5-): ")))
      << info.out.toStdString();
  EXPECT_TRUE(info.out.contains(QStringLiteral("20000 bytes decoded")));

  const Result decompressed = Cli({"decompress", "Inter.img"});
  EXPECT_EQ(decompressed.exitCode, 0) << decompressed.err.toStdString();
  // The default name keeps the stem and puts "decoded" before the extension, so the compressed
  // source is not overwritten.
  EXPECT_EQ(decompressed.out, QStringLiteral("Inter.decoded.img\n"));
  EXPECT_EQ(Read("Inter.decoded.img"), image);

  QByteArray damaged = Read("Inter.img");
  damaged[damaged.size() - 1] = 'X';  // the trailer
  Write("damaged.img", damaged);
  QByteArray cut = Read("Inter.img");
  // Eight bytes go from the middle, so the start and the last byte stay as they were. The damage
  // has to be noticed from the length or the data, unlike in damaged.img, where only the last byte
  // differs.
  cut.remove(cut.size() / 2, 8);
  Write("cut.img", cut);
  for (const char* name : {"damaged.img", "cut.img"}) {
    SCOPED_TRACE(name);
    const Result bad = Cli({"decompress", name, "--output", "out.img"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("not a valid compressed image")))
        << bad.err.toStdString();
    // A failed run must leave no output, not even a partial one. Both rows use the same name, so a
    // file left by the first would show in the second as well.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("out.img")));
  }
}

}  // namespace
}  // namespace zentrova::test
