// Nothing zentrova-cli or the simulator writes destroys anything: outputs
// onto devices, FIFOs, folders and links; reports onto the run's own files;
// an image changed while a download waits; the dry run's scratch folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <atomic>
#include <thread>

#include "lzh/CompressedImageFile.h"
#include "lzh/Decoder.h"
#include "tests/cli/CliFixture.h"
#include "tests/lzh/BitString.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using FileSafetyTest = CliTest;
using namespace std::chrono_literals;

// The cause and hint lines of a failure, trimmed.
QStringList Explained(const QString& err) {
  // Lines keep their printed order, so a caller finds the cause first when it is printed before
  // the hint. With neither present the list is empty, and value(0) on it gives an empty string,
  // not a crash.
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

// lstat looks at the name itself, so a symbolic link or a regular file put where the device was
// does not count as the device.
bool IsCharacterDevice(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

// Three writing commands meet three targets, nine runs in all, so the handling of an output is
// shown to be the same whichever command produces it.
TEST_F(FileSafetyTest, AnOutputThatIsNoFileIsWrittenIntoOrRefusedAndNeverReplaced) {
  const QByteArray image = TaggedImage(5000);
  Write("fw.img", image);
  // One S1 record of three bytes at 0x8000 is enough for convert --module to have something to
  // write.
  Write("m.mot", QByteArray::fromStdString(DataRecordLine(1, 0x8000, {'R', 'E', 'V'})) + "\n");
  ASSERT_EQ(Cli({"compress", "fw.img", "--output", "packed.img"}).exitCode, 0);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  // The link holds the bare name nowhere.img, which resolves inside the test's folder, where no
  // such file is made.
  ASSERT_TRUE(QFile::link(QStringLiteral("nowhere.img"), m_dir.filePath("dangling.img")));
  // Each list ends with --output, because the loop below adds the target as the very next
  // argument.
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
      // A written output has no cause to compare; for a refused one the cause and the hint must be
      // the only explaining lines, in that order.
      if (*target.cause != '\0') {
        EXPECT_EQ(Explained(result.err), (QStringList{target.cause, target.hint}))
            << result.err.toStdString();
      }
    }
  }
  // A user with enough rights could rename a file over /dev/null without an error, so the exit
  // status alone would not show that the device survived.
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));
  EXPECT_TRUE(QFileInfo(m_dir.filePath("folder")).isDir());
  EXPECT_TRUE(QDir(m_dir.filePath("folder")).isEmpty());
  EXPECT_TRUE(QFileInfo(m_dir.filePath("dangling.img")).isSymLink());
  // Following the dangling link would have created this file, so its absence shows that the
  // refusal came before anything was opened for writing through the link.
  EXPECT_FALSE(QFile::exists(m_dir.filePath("nowhere.img")));
}

TEST_F(FileSafetyTest, StandardOutputAndAFifoWithAReaderGetTheBytes) {
  const QByteArray image = TaggedImage(40000);
  Write("fw.img", image);
  // Opening a FIFO for writing waits for a reader, hence the cat started in the background first.
  // The wait lets that cat finish copying before the script ends and the test reads from-fifo.img.
  // The final test -p tells a FIFO written into from one replaced by a regular file of the same
  // name.
  const Result result = Shell(
      QStringLiteral("set -e\n"
                     "\"$CLI\" compress fw.img --output packed.img\n"
                     "\"$CLI\" decompress packed.img --output /dev/stdout | cat > piped.img\n"
                     "mkfifo pipe\n"
                     "cat pipe > from-fifo.img & \"$CLI\" compress fw.img --output pipe; wait\n"
                     "test -p pipe && echo still a fifo\n"));
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out, QStringLiteral("still a fifo\n"));
  // The piped bytes come from decompressing, so they are held against the original image; the FIFO
  // got a compression, so it is held against packed.img.
  EXPECT_EQ(Read("piped.img"), image);
  EXPECT_EQ(Read("from-fifo.img"), Read("packed.img"));
}

// Each refused run must end with status 2, blame the right option, leave the files as they were
// and never reach the router. One good run at the end then uses the same router.
TEST_F(FileSafetyTest, AReportOntoAFileOfTheRunOrThatCannotBeMadeStopsBeforeAnyRouter) {
  const QByteArray image = TaggedImage(3000);
  Write("fw.img", image);
  // The record takes only the first 200 bytes: an S-record counts its address, data and checksum
  // in one byte, and 2 + 200 + 1 = 203 stays within 255.
  Write("fw.mot", QByteArray::fromStdString(DataRecordLine(
                      1, 0, std::vector<std::uint8_t>(image.begin(), image.begin() + 200))) +
                      "\n");
  const QString port = StartRouter("ready");
  const QByteArray hosts = "127.0.0.1:" + port.toLatin1() + "\n";
  Write("hosts.txt", hosts);
  // A hard link has another name but the same inode, so comparing paths would miss that the report
  // lands on the image.
  ASSERT_EQ(::link(QFile::encodeName(m_dir.filePath("fw.img")).constData(),
                   QFile::encodeName(m_dir.filePath("hard.img")).constData()),
            0);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  Write("x.mot", Read("fw.mot"));  // x.img, its conversion, is not there yet
  Write("first.json", "{}");
  // Shared by the cases aimed at the one router; the hosts file case spells out its own arguments,
  // as it takes its routers from the file.
  const QStringList download{"download", "--host", "127.0.0.1", "--port", port, "--yes"};
  struct Case {
    const char* name;
    QStringList arguments;
    const char* cause;
  };
  // In every case the last three arguments are the option to be blamed, its file and the image,
  // which the loop relies on. Files that do not exist yet have no inode to compare, so ./x.img and
  // x.img can be found equal only through their paths.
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
      {"the image not yet converted from the S-record file",
       download + QStringList{"--base-address", "0", "--report", "./x.img", "x.mot"},
       "cause: ./x.img is the same file as x.img, which this run also reads or writes"},
      {"Inter.img not yet written",
       download +
           QStringList{"--base-address", "0", "--compress", "--report", "./Inter.img", "x.mot"},
       "cause: ./Inter.img is the same file as Inter.img, which this run also reads or writes"},
      {"a capture onto a report not yet written",
       download + QStringList{"--report", "./same.json", "--record", "same.json", "fw.img"},
       "cause: same.json is the same file as ./same.json, which this run also reads or writes"},
      {"the report a rerun reads",
       download + QStringList{"--rerun", "first.json", "--report", "first.json", "fw.img"},
       "cause: first.json is the same file as first.json, which this run also reads or writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    // Counting from the end picks the later of two options: with --report r.json --record r.json
    // fw.img it gives --record, the one the message must name.
    const QString option = c.arguments[c.arguments.size() - 3];  // OPTION FILE IMAGE
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("zentrova-cli download: ") + option + u' '))
        << result.err.toStdString();
    const QStringList explained = Explained(result.err);
    // This has to stop the test when it fails, since front() on an empty list is not allowed.
    ASSERT_EQ(explained.size(), 2) << result.err.toStdString();
    EXPECT_EQ(explained.front(), QString::fromUtf8(c.cause));
    EXPECT_TRUE(result.out.isEmpty())
        << "nothing was prepared or sent: " << result.out.toStdString();
  }
  // The inputs are compared by content, since a report that overwrote one would leave its name in
  // place.
  EXPECT_EQ(Read("fw.img"), image);
  EXPECT_EQ(Read("hosts.txt"), hosts);
  EXPECT_EQ(Read("first.json"), QByteArray("{}"));
  // These are the outputs named in the cases above that did not exist beforehand; a check that
  // created a file to compare it would leave one here.
  for (const char* name : {"x.img", "Inter.img", "same.json"}) {
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QString::fromLatin1(name)))) << name;
  }

  // The router saw none of them: its first connection is this download's.
  const Result good = Cli(download + QStringList{"--report", "good.json", "fw.img"});
  EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
  const Result router = Finish(m_router);
  EXPECT_EQ(router.out.count(QStringLiteral("connection from")), 1) << router.out.toStdString();
  EXPECT_EQ(Read("received.img"), image);
}

// The files the commands write of their own (Inter.img, inter.img, the
// converted image) are outputs too: a link from one of them to a file the
// run reads is refused before anything is read or sent.
TEST_F(FileSafetyTest, AFileTheCommandWritesThatIsALinkToAnInputIsRefused) {
  // For each case one of the command's own output names is made a symbolic link to an input, and
  // the run must stop with status 2, leaving both the input and the link as they were.
  const QByteArray image = TaggedImage(3000);
  const QByteArray mot = QByteArray::fromStdString(DataRecordLine(
                             1, 0, std::vector<std::uint8_t>(image.begin(), image.begin() + 200))) +
                         "\n";
  const QByteArray module =
      QByteArray::fromStdString(DataRecordLine(1, 0x8000, {'R', 'E', 'V'})) + "\n";
  // No router is started in this test. The entry only has to be well formed, because the refusal
  // comes before any connection.
  const QByteArray hosts = "127.0.0.1:1\n";
  const QStringList download{"download", "--hosts", "hosts.txt", "--base-address", "0", "--yes"};
  struct Case {
    const char* name;
    const char* link;    // made a link to...
    const char* target;  // ...this input of the run
    QStringList arguments;
  };
  const Case cases[] = {
      {"Inter.img onto the hosts file", "Inter.img", "hosts.txt",
       download + QStringList{"--compress", "x.mot"}},
      {"Inter.img onto the S-record source", "Inter.img", "x.mot",
       download + QStringList{"--compress", "x.mot"}},
      {"the converted image onto the hosts file", "x.img", "hosts.txt",
       download + QStringList{"--no-compress", "x.mot"}},
      {"inter.img onto the hosts file", "inter.img", "hosts.txt",
       QStringList{"module", "--hosts", "hosts.txt", "--address", "8000", "--yes", "m.mot"}},
      {"inter.img onto the module itself", "inter.img", "m.mot",
       QStringList{"module", "--hosts", "hosts.txt", "--address", "8000", "--yes", "m.mot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The inputs are written afresh for each case, so damage done in one case cannot carry over
    // into the next.
    Write("x.mot", mot);
    Write("m.mot", module);
    Write("hosts.txt", hosts);
    const QString link = m_dir.filePath(QString::fromLatin1(c.link));
    // QFile::link does not replace an existing name, so whatever holds it goes first. Nothing
    // being there is fine, and the result is not looked at.
    QFile::remove(link);
    // The target is a bare name, which the system resolves from the folder holding the link, not
    // from the test's current folder.
    ASSERT_TRUE(QFile::link(QString::fromLatin1(c.target), link));
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("zentrova-cli %1: %2 cannot be written ")
                                          .arg(c.arguments.front(), QString::fromLatin1(c.link))))
        << result.err.toStdString();
    // value(0) gives an empty string when no line was found, so a missing cause fails the
    // comparison without reading past the list.
    EXPECT_EQ(
        Explained(result.err).value(0),
        QStringLiteral("cause: %1 is the same file as %2, which this run also reads or writes")
            .arg(QString::fromLatin1(c.link), QString::fromLatin1(c.target)));
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    EXPECT_EQ(Read("x.mot"), mot);
    EXPECT_EQ(Read("m.mot"), module);
    EXPECT_EQ(Read("hosts.txt"), hosts);
    // The inputs could be intact because the link was replaced by a regular file; this rules that
    // out.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Removes the link and not the input it points to, so the next case starts with its own link
    // only.
    QFile::remove(link);
  }
}

// /dev/stdout is the descriptor the shell gave: ">>" appends to it, and the
// same device named twice is no conflict.
TEST_F(FileSafetyTest, StandardOutputIsWrittenIntoAndTheSameDeviceMayBeNamedTwice) {
  const QByteArray image = TaggedImage(3000);
  Write("fw.img", image);
  // A simulator started with --once serves one run, so each of the three downloads has a router of
  // its own.
  QProcess first, second, third;
  const QString ports[] = {StartRouterIn(first, "ready"), StartRouterIn(second, "ready"),
                           StartRouterIn(third, "ready")};
  // The redirections belong to the download calls alone, so an echo after || still reaches the
  // script's own output. A failed download therefore does not change the exit status; it shows as
  // text there, which is why that output must be empty. The function puts its first argument after
  // --port and passes the rest on.
  const Result result =
      Shell(QStringLiteral(
                "download() { \"$CLI\" download --host 127.0.0.1 --yes --port \"$@\"; }\n"
                "echo previous >out.txt\n"
                "download %1 --report /dev/stdout fw.img >>out.txt || echo report failed\n"
                "download %2 --json --record /dev/stdout fw.img >>out.txt || echo record failed\n"
                "download %3 --report /dev/null --record /dev/null fw.img >/dev/null"
                " || echo null failed\n")
                .arg(ports[0], ports[1], ports[2]));
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out, QString()) << result.err.toStdString();
  for (QProcess* router : {&first, &second, &third}) Finish(*router);
  const QByteArray out = Read("out.txt");
  // What was there stays, and both the report and the capture follow it.
  EXPECT_TRUE(out.startsWith("previous\n")) << out.toStdString();
  // Only a lower bound is set, so other output of the runs may hold the same key without failing
  // the test.
  EXPECT_GE(out.count("\"command\""), 2) << out.toStdString();
}

// A link that another program keeps pointing at a regular file and then at
// a FIFO: every run writes the regular file, never replaces the FIFO.
TEST_F(FileSafetyTest, ALinkSwappedDuringTheWriteNeverLetsAFifoBeReplaced) {
  // Two threads work beside the runs: one keeps the FIFO drained, the other keeps turning the
  // link. The main thread compresses onto the link and checks after each run that the FIFO is
  // still one.
  Write("fw.img", TaggedImage(2000));
  const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
  // The threads use full paths because each Cli call changes the current folder of the whole
  // process and puts it back afterwards.
  const std::string fifo = dir + "/fifo", out = dir + "/out", next = dir + "/out.next";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Write("regular", "old");
  // A reader that always holds the FIFO open and drains it.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> stop{false};
  // A FIFO holds only a limited amount, so a run that opens it through the link would block for
  // good if nobody read. Since the descriptor is non-blocking, an empty FIFO returns at once and
  // the loop gets to look at stop.
  std::thread drain([&] {
    char chunk[4096];
    while (!stop) {
      if (::read(reader, chunk, sizeof chunk) <= 0) std::this_thread::sleep_for(1ms);
    }
  });
  // The new link is made under a spare name and renamed over the old one, which is atomic: once
  // the first is in place, out is at no moment missing and leads either to the regular file or to
  // the FIFO.
  std::thread swapper([&] {
    for (bool toFifo = false; !stop; toFifo = !toFifo) {
      ::unlink(next.c_str());
      // The targets are bare names, resolved from the folder of the link. The unlink before this
      // is needed because symlink fails on a name that exists.
      if (::symlink(toFifo ? "fifo" : "regular", next.c_str()) == 0)
        ::rename(next.c_str(), out.c_str());
    }
  });
  int failures = 0;
  // The switch has to fall between two steps of one write, which is a matter of chance, so many
  // runs are made; the first failure ends them.
  for (int run = 0; run < 300 && failures == 0; ++run) {
    // The run's own result is left aside, as the question here is only whether the FIFO survives.
    Cli({"compress", "fw.img", "--output", "out"});
    struct stat status {};
    if (::lstat(fifo.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
      // ADD_FAILURE lets the function go on to the joins below. An ASSERT would return from here
      // with both threads still joinable, and destroying such a std::thread ends the whole
      // program.
      ADD_FAILURE() << "the FIFO was replaced in run " << run;
      ++failures;
    }
  }
  // Both threads must be joined before the descriptor is closed, since the drain thread still
  // reads from it until it sees stop.
  stop = true;
  swapper.join();
  drain.join();
  ::close(reader);
  struct stat status {};
  // lstat and not stat, which would follow the link and describe what it leads to.
  ASSERT_EQ(::lstat(out.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A valid name of 248 to 255 bytes gets its temporary beside it; a reader
// of a FIFO that goes away is said to have stopped, in both languages.
TEST_F(FileSafetyTest, ALongNameIsWrittenAndAReaderThatStopsIsNamedAsSuch) {
  Write("fw.img", TaggedImage(3000));
  // 255 bytes is the usual limit for one file name. A temporary name made by adding 8 bytes to the
  // output's name would fit for 247 but come to 256 for 248, so both ends of that range are tried.
  for (const int length : {248, 255}) {
    // The letter takes one byte in the file system's encoding, so the count of characters is also
    // the count of bytes.
    const QString name(length, u'n');
    const Result result = Cli({"compress", "fw.img", "--output", name});
    EXPECT_EQ(result.exitCode, 0) << length << result.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(name))) << length;
  }
  // The decompressed 1 MiB is more than a pipe holds by default on Linux, so the writer is still
  // busy when the reader leaves after one byte; a small image could fit in whole and raise no
  // error.
  Write("big.img", TaggedImage(1 << 20, {}, 5));
  // Used by both languages. The FIFO is made anew each time, and head runs in the background so
  // that the command finds a reader when it opens the FIFO.
  const QString run = QStringLiteral(
      "rm -f pipe; mkfifo pipe; head -c 1 pipe >/dev/null &"
      " \"$CLI\" decompress packed.img --output pipe; wait\n");
  // packed.img is made only here, so this script must run before the Japanese one, which
  // decompresses the same file. LC_ALL is set because it outranks the other locale variables.
  const Result english = Shell(QStringLiteral("\"$CLI\" compress big.img --output packed.img\n"
                                              "export LC_ALL=C.UTF-8 LANG=C.UTF-8\n") +
                               run);
  EXPECT_EQ(Explained(english.err),
            (QStringList{"cause: cannot write pipe: the program reading it stopped before "
                         "everything was written",
                         "hint: keep the program that reads the output running until the command "
                         "ends, then try again"}))
      << english.err.toStdString();
  // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can redirect the choice of messages, so all
  // three must go before LANG alone decides.
  const Result japanese =
      Shell(QStringLiteral("unset LC_ALL LC_MESSAGES LANGUAGE; export LANG=ja_JP.UTF-8\n") + run);
  const QString err = japanese.err;
  EXPECT_TRUE(err.contains(
      QStringLiteral("読み込んでいたプログラムが、すべて書き込まれる前に終了しました")))
      << err.toStdString();
  // The system's own English text for this error must not appear inside the Japanese message.
  EXPECT_FALSE(err.contains(QStringLiteral("Broken pipe"))) << err.toStdString();
}

// The download takes the image, then the file is overwritten while the router is still switching.
// What the router receives and what the report's digest describes must both be the original bytes.
TEST_F(FileSafetyTest, TheRouterGetsTheBytesHashedThoughTheFileIsRewrittenDuringThePause) {
  const QByteArray image = TaggedImage(1 << 20, {}, 9);
  const QString path = Write("fw.img", image);
  QProcess router, cli;
  const QString port = StartRouterIn(router, "normal");
  // Cli would return only once the download is over, so the program runs as a separate process,
  // which leaves this thread free to change the file meanwhile.
  StartCli(cli, {"download", "--host", "127.0.0.1", "--port", port, "--yes", "--report", "r.json",
                 "fw.img"});
  // The image is taken before the first connection; the switch to download
  // mode then leaves 3 seconds before a byte of it goes out.
  QByteArray out;
  // The text may arrive split over several reads, so it is gathered before each search. The loop
  // also ends when ten seconds pass without output or the program exits, and the assertion after
  // it tells these apart.
  while (!out.contains("Connecting...") && cli.waitForReadyRead(10000)) {
    out += cli.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("Connecting...")) << out.toStdString();
  {
    // ReadWrite does not truncate, unlike WriteOnly on its own. The file is closed at the end of
    // this block, which flushes the new bytes before the wait for the download begins.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // in place: same inode, same length
    file.write(QByteArray(image.size(), 'x'));
  }
  const Result result = Finish(cli);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(Finish(router).exitCode, 0);
  EXPECT_EQ(Read("received.img"), image);
  // The digest in the report is compared with one computed here from the image in memory, not from
  // the file, which by now holds only the letter x.
  const QJsonObject report = QJsonDocument::fromJson(Read("r.json")).object();
  EXPECT_EQ(report["image"].toObject()["sha256"].toString().toLatin1(),
            QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
}

// Three runs share one router that serves a single connection: a wrong digest, a malformed one and
// the right one. Had either of the first two connected, the last could not have been served.
TEST_F(FileSafetyTest, ANamedSha256IsCheckedOnTheBytesToSendBeforeAnyIsSent) {
  const QByteArray image = TaggedImage(20000);
  Write("fw.img", image);
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
  const QString port = StartRouter("ready");
  const QStringList download{"download", "--host", "127.0.0.1", "--port", port, "--yes"};

  // Sixty-four zeros have the right form, so this is a failed check with status 1, whereas 12ab
  // below is refused as wrong usage with status 2.
  const Result wrong = Cli(download + QStringList{"--sha256", QString(64, u'0'), "fw.img"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(wrong.err.contains(
      QStringLiteral("The image's SHA-256 is not the one given; nothing was sent.\n")))
      << wrong.err.toStdString();
  // Only the start and the end are matched, so the image may be named with or without its folder;
  // the digest in between must be the real one, in small letters.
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
  // A single connection over all three runs belongs to the last one, so the others stopped before
  // reaching the router.
  EXPECT_EQ(router.out.count(QStringLiteral("connection from")), 1) << router.out.toStdString();
  EXPECT_EQ(Read("received.img"), image);
}

// A dry run has to clear away its scratch folder even when a file in it carries a name that is not
// valid text in the locale.
TEST_F(FileSafetyTest, TheDryRunsScratchFolderGoesWhateverTheNames) {
  const QByteArray image = TaggedImage(3000);
  Write("image.mot", QByteArray::fromStdString(DataRecordLine(
                         1, 0, std::vector<std::uint8_t>(image.begin(), image.begin() + 200))) +
                         "\n");
  // TMPDIR is pointed at this folder, so whatever the runs leave behind can be seen at the end
  // without looking through the system's own temporary folder.
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("tmp")));
  // The shell's printf turns \351 into the byte 0xE9, which is é in Latin-1 but not valid UTF-8 on
  // its own, and the locale here is UTF-8. The script makes the copy because a QString passed
  // through the fixture's Write would be encoded as text. The loop covers a run with compression
  // and one without.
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
  // A block starts with its item count. Each of its three code tables is then given as a zero
  // count followed by the one symbol it holds, so the items themselves take no bits. That makes 16
  // + 5 + 5 + 9 + 9 + 4 + 4 = 52 bits for a block, and 18 blocks come to 936 bits, or 117 bytes.
  const auto block = [&bits](unsigned items, unsigned mainSymbol) {
    bits.Field(16, items)
        .Field(5, 0)
        .Field(5, 0)
        .Field(9, 0)
        .Field(9, mainSymbol)
        .Field(4, 0)
        .Field(4, 0);
  };
  // The literal comes first so that the matches after it have a byte to copy.
  block(1, 'A');
  // Symbols from 256 up stand for match lengths from 3, so 509 is 509 - 256 + 3 = 256 bytes. One
  // block expands to 65535 * 256 = 16,776,960 bytes; sixteen fall just short of 256 MiB
  // (268,435,456), and seventeen give 285,208,320.
  for (int i = 0; i < 17; ++i) block(65535, 509);
  const std::vector<std::uint8_t> stream = bits.Bytes();
  // The trailer is added with an explicit size, so its bytes are taken by length and a zero among
  // them would not cut it short.
  Write("huge.img", QByteArray(reinterpret_cast<const char*>(stream.data()),
                               static_cast<qsizetype>(stream.size())) +
                        QByteArray(kCompressedImageTrailer, kCompressedImageTrailerSize));
  // The expected reason is taken from the decoder itself, so the test follows a change of its
  // wording and still fails if a command gives some other reason.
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
  // info also opens its error output with this line, ahead of the cause; decompress is not held to
  // that here.
  EXPECT_TRUE(Cli({"info", "huge.img"}).err.startsWith(QStringLiteral("Error in file format\n")));
}

// The simulator must check where it will save before it listens, so that a transfer is not
// received only to be lost at the end.
TEST_F(FileSafetyTest, TheSimulatorRefusesASaveItCannotWriteAtStartUp) {
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  struct Case {
    QStringList arguments;
    const char* why;
  };
  // The last case asks for two routers, to show that the check also covers a --save given for
  // several of them.
  const Case cases[] = {
      {{"--save", "no/dir/x.img"}, "no such file or folder"},
      {{"--save", "folder"}, "it is a folder"},
      {{"--routers", "2", "--save", "no/dir"}, "no such file or folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess sim;
    // Port 0 lets the system pick a free one, so the test cannot collide with another program.
    StartProgram(sim, "zentrova-router-sim",
                 QStringList{"--listen", "127.0.0.1:0", "--once"} + c.arguments, m_dir.path());
    // A simulator that accepted the option would sit waiting for a connection, so the wait is
    // limited to ten seconds here instead of being left at the default.
    const Result result = Finish(sim, 10000);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("zentrova-router-sim: cannot save to ")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.why))) << result.err.toStdString();
    // The refusal has to come before the simulator announces that it is listening, since a client
    // could already connect after that.
    EXPECT_FALSE(result.out.contains(QStringLiteral("listening"))) << result.out.toStdString();
  }
}

}  // namespace
}  // namespace zentrova::test
