// Every failure of zentrova-cli says why: the specified message, then one
// "cause:" line (and a "hint:" line where one helps), in the operator's
// language. Real files, real simulator processes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "tests/cli/CliFixture.h"
#include "tests/support/AsciiSentence.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using CausesTest = CliTest;

// Gives one S-record line with its line feed, so records can be joined into a file and a line's
// number is its place in the sum.
QByteArray Record(int type, std::uint32_t address, const QByteArray& data) {
  return QByteArray::fromStdString(
             DataRecordLine(type, address, std::vector<std::uint8_t>(data.begin(), data.end()))) +
         "\n";
}

// The lines of `text` that start with `prefix` (after blanks).
QStringList LinesStartingWith(const QString& text, const QString& prefix) {
  QStringList found;
  for (const QString& line : text.split(u'\n')) {
    // Lines are returned trimmed, so the label is at the very front and a caller can cut it off by
    // its length.
    if (line.trimmed().startsWith(prefix)) found << line.trimmed();
  }
  return found;
}

TEST_F(CausesTest, PreparationFailuresNameTheirCause) {
  const QByteArray tagged = TaggedImage(300);
  Write("tagged.img", tagged);
  Write("untagged.img", QByteArray(300, 'x'));
  Write("m.mot", Record(1, 0x4000, tagged.left(16)) + "S1 broken\n");
  // The same bytes at 4000 and at 8000: low.mot is later given with the address 8000, which does
  // not match where it starts.
  Write("low.mot", Record(1, 0x4000, tagged.left(16)));
  Write("module.mot", Record(1, 0x8000, tagged.left(16)));
  Write("untagged.mot", Record(1, 0, QByteArray(64, 'x')));
  Write("fw.mot", Record(1, 0, tagged.left(200)));  // one record holds at most 252 bytes
  struct Case {
    const char* name;
    // Runs for every case, so an empty command must succeed too. It is there for the case that
    // needs a folder where the tool wants to write a file.
    const char* setUp;  // shell commands run first
    QStringList arguments;
    const char* message;  // the specified message, or "" when the step shows none
    const char* cause;
    const char* hint;  // "" when no hint is expected
  };
  // The module cases are meant to fail while the module is being prepared. Port 1 serves no
  // router, so a tool that connected first would report another cause and fail the test.
  const QStringList module{"module", "--host", "127.0.0.1", "--port", "1", "--yes"};
  // The base address 0 is the address at which the records of untagged.mot and fw.mot are written.
  const QStringList compressed{"download", "--dry-run", "--compress", "--base-address", "0"};
  const Case cases[] = {
      {"module that does not convert", "", module + QStringList{"--address", "4000", "m.mot"}, "",
       "m.mot, line 2", ""},
      {"module at another address", "", module + QStringList{"--address", "8000", "low.mot"}, "",
       "the module starts at 4000, but the address given is 8000", "give the address 4000"},
      {"module without the tag", "", module + QStringList{"--address", "0", "untagged.img"}, "",
       "has no image tag", "choose a firmware image"},
      {"converted image without the tag", "", compressed + QStringList{"untagged.mot"}, "",
       "has no image tag", "choose a firmware image"},
      {"Inter.img cannot be written", "mkdir Inter.img",
       QStringList{"download", "--host", "127.0.0.1", "--yes", "--compress", "--base-address", "0",
                   "fw.mot"},
       "", "cannot write Inter.img: it is a folder", "name a regular file"},
      {"image file missing", "", QStringList{"download", "--dry-run", "none.img"}, "File not found",
       "cannot open", "check that the file exists"},
      {"image without the tag", "", QStringList{"download", "--dry-run", "untagged.img"},
       "Error in file format", "untagged.img has no image tag", "choose a firmware image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Shell(QString::fromLatin1(c.setUp)).exitCode, 0);
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    // An empty message is contained in any text, so for those cases this line checks nothing and
    // the cause below carries the test.
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
    const QStringList causes = LinesStartingWith(result.err, QStringLiteral("cause: "));
    // Exactly one cause: none would leave the operator without a reason, and two would mean that
    // two layers had reported the same failure. The ASSERT also keeps front() from being called on
    // an empty list.
    ASSERT_EQ(causes.size(), 1) << result.err.toStdString();
    EXPECT_TRUE(causes.front().contains(QString::fromUtf8(c.cause))) << result.err.toStdString();
    const QStringList hints = LinesStartingWith(result.err, QStringLiteral("hint: "));
    // An empty hint is a demand of its own: the tool must print no hint line at all, so that one
    // is not added where it does not help.
    if (*c.hint) {
      ASSERT_EQ(hints.size(), 1) << result.err.toStdString();
      EXPECT_TRUE(hints.front().contains(QString::fromUtf8(c.hint))) << result.err.toStdString();
    } else {
      EXPECT_TRUE(hints.isEmpty()) << result.err.toStdString();
    }
    // Removes the folder that a case's setUp made, and any Inter.img a run left behind, so that
    // the next case starts without it.
    Shell(QStringLiteral("rm -rf Inter.img"));
  }
}

TEST_F(CausesTest, RouterFailuresNameTheirCause) {
  // 150000 bytes take three batches, which leaves room for the router to close the connection in
  // the middle of the image.
  const QString image = Write("fw.img", TaggedImage(150000));
  struct Case {
    const char* scenario;
    const char* message;
    const char* cause;
  };
  // Each case pairs the message with the detail that only the cause gives, such as the bytes
  // received or the NAK code. The message alone may not tell two failures apart: "short" and
  // "close-mid-image" share one.
  const Case cases[] = {
      {"short", "128:IDS_ERROR_TOOMANY", "sent 7 byte(s) where an 8-byte reply was due"},
      {"close-mid-image", "128:IDS_ERROR_TOOMANY", "closed the connection"},
      {"bad-class", "127:IDS_ERROR_CMD_CODE", "of no known class: 52 04"},
      {"bad-status", "126:IDS_ERROR_CHECK_CODE", "status reply of no known kind: 52 05 00 03"},
      {"ack-query", "115:IDS_WARN_RETCODE", "acknowledged in transfer state 1"},
      {"nak:start:0x0040", "Invalid firmware", "NAK code 0x0040"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const QString port = StartRouter(QString::fromLatin1(c.scenario));
    const Result result =
        Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "--timeout", "5", image});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.message))) << result.err.toStdString();
    const QStringList causes = LinesStartingWith(result.err, QStringLiteral("cause: "));
    ASSERT_EQ(causes.size(), 1) << result.err.toStdString();
    EXPECT_TRUE(causes.front().contains(QString::fromLatin1(c.cause))) << result.err.toStdString();
    // The simulator saves only what a download delivered: a broken-off image,
    // but no file for a conversation that never reached the start frame.
    Finish(m_router, 10000);
    // The scenario is made a QByteArray so that == compares the text; two const char* would be
    // compared by address.
    EXPECT_EQ(QFile::exists(m_dir.filePath("received.img")),
              QByteArray(c.scenario) == "close-mid-image");
    // Otherwise the image saved in one scenario would still be there when a later one is checked
    // for having saved none.
    QFile::remove(m_dir.filePath("received.img"));
    // Called by hand so that the next case starts with no simulator from this one. gtest calls it
    // once more after the test, so TearDown must bear being run again when there is nothing left
    // to stop.
    TearDown();
  }
}

// A listener whose backlog is full never completes a connection: the
// attempt must end with --timeout, not hang.
TEST_F(CausesTest, AConnectionThatIsNeverTakenEndsWithTheTimeout) {
  // The listener is made with plain sockets because the test depends on the exact backlog and on
  // nobody ever calling accept.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still 0, so the system picks a free one; getsockname below reads
  // back which.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const QString port = QString::number(ntohs(address.sin_port));
  // Fill the backlog with connections nobody accepts.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // The sockets are non-blocking because a connect to a full backlog would otherwise hold up the
    // test itself. The result of connect is ignored: some of these attempts are expected to stay
    // unfinished, and that is what fills the queue.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  const QString image = Write("fw.img", TaggedImage(3000));
  const Result result =
      Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "--timeout", "1", image});
  // The fillers and the listener stay open until the tool has ended. Closed sooner, they would
  // turn the unanswered attempt into a refused one, which is a different failure.
  for (const int filler : fillers) ::close(filler);
  ::close(listener);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains(QStringLiteral("Connect error"))) << result.err.toStdString();
  EXPECT_EQ(LinesStartingWith(result.err, QStringLiteral("cause: ")).size(), 1);
}

// A loopback port that nothing listens on: connecting to it is refused.
QString RefusingPort() {
  // The probe is bound to port 0, so the system chooses a free port, but listen is never called on
  // it. After the close nothing answers at that number and a connect is refused. When a call fails
  // the result is an empty string, which the caller must check.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(probe);
  return bound ? QString::number(ntohs(address.sin_port)) : QString();
}

TEST_F(CausesTest, CausesAndHintsAreJapaneseInJapanese) {
  const QByteArray tagged = TaggedImage(3000);
  Write("fw.img", tagged);
  // The ending is the one a compressed image has, so the file is taken for compressed, while the
  // few bytes before it cannot be decompressed. The length is given because the two literals are
  // joined as separate byte strings.
  Write("damaged.img", QByteArray("\xff\xff\xff\xff\xff", 5) + "VUXO");
  Write("module.mot", Record(1, 0x8000, tagged.left(16)));
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  // Found before the table is built, because the port goes into the arguments of a case.
  const QString refusing = RefusingPort();
  ASSERT_FALSE(refusing.isEmpty());
  struct Case {
    const char* name;
    const char* scenario;  // the simulator's, whose port stands for "%port"; or nullptr
    QStringList arguments;
    const char* message;  // the line before the cause
    const char* cause;    // part of the cause
    const char* hint;     // part of the hint, or nullptr when there is none
  };
  const Case cases[] = {
      {"a NAK", "nak:start:0x0010",
       QStringList{"download", "--host", "127.0.0.1", "--port", "%port", "--yes", "fw.img"},
       "NAK(Dial-in/Dial-out is used)", "ルーターが NAK コード 0x0010 で拒否しました",
       "ダイヤルイン"},
      {"a refused connection", nullptr,
       QStringList{"download", "--host", "127.0.0.1", "--port", refusing, "--yes", "fw.img"},
       "接続に失敗しました", "接続できませんでした: ルーターが接続を拒否しました",
       "ルーターの電源"},
      {"an image that is not there", nullptr, QStringList{"download", "--dry-run", "none.img"},
       "File not found", "none.img を開けません: ファイルまたはフォルダーがありません",
       "ファイルが存在し"},
      // The window's file error text is English in both languages; the
      // command line's own line gives its Japanese words.
      {"info on an image that is not there", nullptr, QStringList{"info", "none.img"},
       "zentrova-cli: none.img を開けません: ファイルが見つかりません\n",
       "none.img を開けません: ファイルまたはフォルダーがありません", "ファイルが存在し"},
      {"decompress of an image that is not there", nullptr, QStringList{"decompress", "none.img"},
       "zentrova-cli: none.img を開けません: ファイルが見つかりません\n",
       "none.img を開けません: ファイルまたはフォルダーがありません", "ファイルが存在し"},
      {"a damaged compressed image", nullptr, QStringList{"decompress", "damaged.img"},
       "damaged.img は正しい圧縮イメージではありません", "damaged.img は壊れています: ", nullptr},
      {"an output that is a folder", nullptr,
       QStringList{"convert", "--module", "module.mot", "--output", "folder"},
       "folder に書き込めません", "folder に書き込めません: フォルダーです", "通常のファイル"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, since replaceInStrings changes the list in place and the cases are const. The
    // simulator's port is known only once it runs, so "%port" is filled in here and not in the
    // table.
    QStringList arguments = c.arguments;
    if (c.scenario != nullptr) {
      arguments.replaceInStrings(QStringLiteral("%port"),
                                 StartRouter(QString::fromLatin1(c.scenario)));
    }
    const Result result = RunInJapanese("zentrova-cli", arguments);
    EXPECT_EQ(result.exitCode, 1);
    // The expected texts are Japanese in UTF-8; fromLatin1, which is enough in the tests with
    // English messages, would turn every byte into a character of its own.
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
    const QStringList causes = LinesStartingWith(result.err, QStringLiteral("cause: "));
    ASSERT_EQ(causes.size(), 1) << result.err.toStdString();
    EXPECT_TRUE(causes.front().contains(QString::fromUtf8(c.cause))) << result.err.toStdString();
    // The label stays as it is for scripts; the words after it are Japanese.
    EXPECT_EQ(AsciiSentence(causes.front().mid(7)), QString()) << result.err.toStdString();
    const QStringList hints = LinesStartingWith(result.err, QStringLiteral("hint: "));
    // Here nullptr marks a case without a hint, unlike the empty string in the preparation test.
    // The damaged image is the only such case.
    if (c.hint != nullptr) {
      ASSERT_EQ(hints.size(), 1) << result.err.toStdString();
      EXPECT_TRUE(hints.front().contains(QString::fromUtf8(c.hint))) << result.err.toStdString();
      // The label is cut off before the check because it is English in every language: "cause: "
      // is 7 characters and "hint: " is 6. An empty result means that no English sentence was
      // found in the rest.
      EXPECT_EQ(AsciiSentence(hints.front().mid(6)), QString()) << result.err.toStdString();
    } else {
      EXPECT_TRUE(hints.isEmpty()) << result.err.toStdString();
    }
    // Ends this case's simulator before the next case may start another.
    TearDown();
  }
}

}  // namespace
}  // namespace zentrova::test
