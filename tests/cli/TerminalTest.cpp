// zentrova-cli on a terminal (a pseudo-terminal made by script(1)): one
// progress bar that stays at the bottom, and no text twice in a row; and
// off a terminal, the streams exactly as scripts read them.

#include <QStandardPaths>

#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

// What a terminal shows after `output`: carriage return, line feed and
// "erase to the end of the line" applied, other escapes kept as text.
QStringList FinalScreen(const QString& output) {
  QStringList lines{QString()};
  qsizetype column = 0;
  for (qsizetype i = 0; i < output.size(); ++i) {
    const QChar c = output[i];
    QString& line = lines.last();
    if (c == u'\r') {
      column = 0;
    } else if (c == u'\n') {
      lines << QString();
      column = 0;
    } else if (output.mid(i, 3) == QStringLiteral("\x1b[K")) {
      line.truncate(column);
      i += 2;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

class TerminalTest : public CliTest {
 protected:
  // Runs zentrova-cli under script(1), standard output and standard error on
  // one pseudo-terminal; gives what the terminal received.
  Result OnTerminal(const QStringList& arguments, const QString& term = QStringLiteral("xterm")) {
    QStringList quoted;
    for (const QString& argument : arguments) quoted << "'" + argument + "'";
    QProcess script;
    script.setWorkingDirectory(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), term);
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("script"),
                 {"-qec", "'" + Program("zentrova-cli") + "' " + quoted.join(u' '), "/dev/null"});
    script.closeWriteChannel();
    return Finish(script);
  }

  void SetUp() override {
    CliTest::SetUp();
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty()) {
      GTEST_SKIP() << "script(1) is not installed (Debian: bsdutils)";
    }
  }
};

TEST_F(TerminalTest, OneBarAtTheBottomAndNoTextTwice) {
  Write("fw.img", TaggedImage(300000));
  const QString port = StartRouter("ready");
  const Result run =
      OnTerminal({"download", "--host", "127.0.0.1", "--port", port, "--yes", "fw.img"});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("\x1b[K"))) << "the bar was drawn and erased";
  const QStringList screen = FinalScreen(run.out);
  EXPECT_EQ(screen.filter(QStringLiteral("/300000 bytes")).size(), 0)
      << "the bar is gone at the end";
  EXPECT_EQ(screen.count(QStringLiteral("Firmware version 3.0.1 .")), 1);
  EXPECT_EQ(screen.count(QStringLiteral("Download finished")), 1);
  EXPECT_EQ(screen.count(QStringLiteral("64K bytes sent")), 4) << "repeated log lines stay";
  for (qsizetype i = 1; i < screen.size(); ++i) {
    if (screen[i] == QStringLiteral("64K bytes sent")) continue;
    EXPECT_NE(screen[i], screen[i - 1]) << "doubled line " << i;
  }
}

TEST_F(TerminalTest, ADumbTerminalGetsNoBarAndNoControlCharacters) {
  Write("fw.img", TaggedImage(100000));
  const QString port = StartRouter("ready");
  const Result run =
      OnTerminal({"download", "--host", "127.0.0.1", "--port", port, "--yes", "fw.img"}, "dumb");
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains(QChar(0x1b)));
  EXPECT_FALSE(run.out.contains(QStringLiteral("bytes 100%")));
}

TEST_F(TerminalTest, OffATerminalBothStreamsKeepEveryLine) {
  Write("fw.img", TaggedImage(70000));
  const QString port = StartRouter("ready");
  const Result run = Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "fw.img"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, QStringLiteral("Downloading %1 \n"
                                    "Firmware version 3.0.1 .\n"
                                    "127.0.0.1 Connecting...\n"
                                    "Download start\n"
                                    "64K bytes sent\n"
                                    "69KBytes downloaded\n"
                                    "Download finished\n")
                         .arg(m_dir.filePath("fw.img")));
  EXPECT_EQ(run.err, QStringLiteral("Firmware version 3.0.1 .\n"
                                    "Permanent write! Continue? OK (--yes)\n"
                                    "Download finished\n"));
}

}  // namespace
}  // namespace zentrova::test
