// zentrova-cli on a terminal (a pseudo-terminal made by script(1)): one
// progress bar that stays at the bottom, and no text twice in a row; and
// off a terminal, the streams exactly as scripts read them.

#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>

#include "cli/ConsoleOperator.h"
#include "cli/Screen.h"
#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

// What a terminal `columns` wide shows after `output`: carriage return, line
// feed, "erase to the end of the line" and the wrap at the last column
// applied, other escapes kept as text.
QStringList FinalScreen(const QString& output, qsizetype columns = 1000) {
  // The column never passes the end of the last line: text is appended only at the end, and a
  // carriage return or a new line sets the column to 0. So a character either replaces one that is
  // there or extends the line by one.
  QStringList lines{QString()};
  qsizetype column = 0;
  for (qsizetype i = 0; i < output.size(); ++i) {
    const QChar c = output[i];
    // A full line wraps only when another character follows, as terminals do. With 40 columns, 40
    // characters and a line feed give one line, with no blank line after it.
    if (column == columns && c != u'\r' && c != u'\n') {
      lines << QString();
      column = 0;
    }
    QString& line = lines.last();
    if (c == u'\r') {
      // The text stays until it is overwritten: "abc", a carriage return and "X" show "Xbc". This
      // is how leftovers of a longer bar would become visible.
      column = 0;
    } else if (c == u'\n') {
      lines << QString();
      column = 0;
    } else if (output.mid(i, 3) == QStringLiteral("\x1b[K")) {
      line.truncate(column);
      // The sequence has three characters; the loop's own step takes the third.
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
  // Output that ends in a line feed leaves an empty line open, which is no text on the screen.
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Here the result's output holds both streams mixed as the terminal received them, so a text that
// the program sends to both would be seen twice.
class TerminalTest : public CliTest {
 protected:
  // Runs zentrova-cli under script(1), standard output and standard error on
  // one pseudo-terminal `columns` wide; gives what the terminal received.
  Result OnTerminal(const QStringList& arguments, const QString& term = QStringLiteral("xterm"),
                    int columns = 80) {
    QProcess script;
    StartOnTerminal(script, arguments, term, columns);
    // Nothing will be typed, so the input is closed at once and a program that asks a question
    // cannot wait for an answer that never comes.
    script.closeWriteChannel();
    return Finish(script);
  }

  // The same, left running: the program prints "PID=N" first, and what is
  // written into `script` is typed at the terminal.
  void StartOnTerminal(QProcess& script, const QStringList& arguments, const QString& term,
                       int columns) {
    QStringList quoted;
    // The quotes make the shell pass each argument on unchanged. An argument must not contain a
    // single quote itself, as that would end the quoting.
    for (const QString& argument : arguments) quoted << "'" + argument + "'";
    script.setWorkingDirectory(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), term);
    script.setProcessEnvironment(environment);
    // The shell prints its own process number and then becomes the program through exec, so PID=N
    // is the program's number too and a signal can be sent to it directly. The width is set first,
    // before the program can ask for it.
    const QString command = QStringLiteral("stty cols %1 rows 24; echo PID=$$; exec '%2' %3")
                                .arg(columns)
                                .arg(Program("zentrova-cli"), quoted.join(u' '));
    // With -e, script(1) ends with the exit status of the command, which the tests check; -q
    // leaves out its own messages, and the record it would keep goes to /dev/null.
    script.start(QStringLiteral("script"), {"-qec", command, "/dev/null"});
  }

  void SetUp() override {
    CliTest::SetUp();
    // A skip in SetUp keeps the test's body from running, so a machine without the tool reports
    // skipped tests, not failed ones.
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
  // Off a terminal this line and "Download finished" go to both standard output and standard
  // error. Where both are one terminal, each may appear only once.
  EXPECT_EQ(screen.count(QStringLiteral("Firmware version 3.0.1 .")), 1);
  EXPECT_EQ(screen.count(QStringLiteral("Download finished")), 1);
  // 300000 bytes hold four full blocks of 65536, with 37856 bytes left over, so the line appears
  // four times.
  EXPECT_EQ(screen.count(QStringLiteral("64K bytes sent")), 4) << "repeated log lines stay";
  for (qsizetype i = 1; i < screen.size(); ++i) {
    if (screen[i] == QStringLiteral("64K bytes sent")) continue;
    EXPECT_NE(screen[i], screen[i - 1]) << "doubled line " << i;
  }
}

TEST_F(TerminalTest, TheBarFitsTheTerminalAndLeavesNothingBehind) {
  Write("fw.img", TaggedImage(3000000));
  // The list ends in "--port" so that each run can add the port of its own router.
  const QStringList download{"download", "--host", "127.0.0.1", "--yes", "fw.img", "--port"};
  for (const int columns : {80, 60, 40}) {
    SCOPED_TRACE(columns);
    // The same download without a bar (TERM=dumb) shows what must be left.
    const Result plain = OnTerminal(download + QStringList{StartRouter("ready")}, "dumb", columns);
    // Both runs use the same process object for the router, so the first must have ended before
    // the next is started.
    ASSERT_EQ(Finish(m_router).exitCode, 0);
    const Result withBar =
        OnTerminal(download + QStringList{StartRouter("ready")}, "xterm", columns);
    ASSERT_EQ(Finish(m_router).exitCode, 0);
    ASSERT_EQ(withBar.exitCode, 0) << withBar.out.toStdString();
    EXPECT_TRUE(withBar.out.contains(QStringLiteral("/3000000 bytes"))) << "a bar was drawn";
    // Every drawing starts after a carriage return and ends at the erase sequence, so the text
    // between them is one bar as it was shown.
    for (const QString& drawn : withBar.out.split(u'\r')) {
      const QString bar = drawn.section(QStringLiteral("\x1b[K"), 0, 0);
      if (bar.contains(QStringLiteral("/3000000 bytes"))) {
        // A bar as wide as the terminal would bring the cursor to the margin, where the next
        // character wraps, so at least one column stays free.
        EXPECT_LT(bar.size(), columns) << bar.toStdString();
      }
    }
    // Both screens, after the line of the shell that started the program.
    EXPECT_EQ(FinalScreen(withBar.out, columns).mid(1), FinalScreen(plain.out, columns).mid(1));
  }
}

TEST_F(TerminalTest, AFleetsStatusLineLeavesTheLastColumnFree) {
  Write("fw.img", TaggedImage(3000000));
  const QStringList ports = StartFleetProgram(m_router, 2, {"--scenario", "ready"});
  ASSERT_EQ(ports.size(), 2);
  const int columns = 40;
  const Result run = OnTerminal({"download", "--host", "127.0.0.1:" + ports[0], "--host",
                                 "127.0.0.1:" + ports[1], "--yes", "fw.img"},
                                "xterm", columns);
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
  int drawn = 0;
  for (const QString& piece : run.out.split(u'\r')) {
    if (!piece.contains(QStringLiteral("\x1b[K"))) continue;
    const QString status = piece.section(QStringLiteral("\x1b[K"), 0, 0);
    // An erase with nothing before it removes the status line and is not counted as a drawing.
    if (status.isEmpty()) continue;
    ++drawn;
    EXPECT_LT(DisplayWidth(status), columns) << status.toStdString();
  }
  // Without this the loop would pass on a run in which no status line was drawn at all.
  EXPECT_GT(drawn, 0) << "the fleet's status line was drawn";
}

TEST_F(TerminalTest, TheFleetsStatusLineCountsAsTheSummaryDoesAndShowsThePause) {
  Write("fw.img", TaggedImage(3000));
  // Every status line the terminal was shown, in order.
  const auto drawn = [](const QString& output) {
    QStringList lines;
    for (const QString& piece : output.split(u'\r')) {
      const QString status = piece.section(QStringLiteral("\x1b[K"), 0, 0);
      if (piece.contains(QStringLiteral("\x1b[K")) &&
          status.startsWith(QStringLiteral("routers: "))) {
        lines << status;
      }
    }
    return lines;
  };
  // Each call starts a new fleet of three routers. A scenario without a number is for the whole
  // fleet, and one such as "0=nak:query:0x0040" replaces it for router 0.
  const auto fleet = [this](const QStringList& scenarios, const QStringList& more) {
    QStringList arguments;
    for (const QString& scenario : scenarios) arguments << "--scenario" << scenario;
    QProcess sim;
    QStringList hosts;
    for (const QString& port : StartFleetProgram(sim, 3, arguments)) {
      hosts << "--host"
            << "127.0.0.1:" + port;
    }
    // At 250 columns the status line is not shortened, so its counts can be compared as whole
    // text.
    const Result run = OnTerminal(
        QStringList{"download"} + hosts + more + QStringList{"--yes", "fw.img"}, "xterm", 250);
    // Routers that were skipped never get a connection, so the simulator is stopped and not waited
    // for.
    sim.kill();
    sim.waitForFinished();
    return run;
  };

  // A canary refused: the others are skipped, not failed, on the line as in the summary.
  const Result canary = fleet({"ready", "0=nak:query:0x0040"}, {"--canary", "1"});
  EXPECT_EQ(canary.exitCode, 1) << canary.out.toStdString();
  const QStringList afterCanary = drawn(canary.out);
  ASSERT_FALSE(afterCanary.isEmpty()) << canary.out.toStdString();
  // The canary is router 0, which refuses: 1 failed and 2 skipped make the 3 that ended.
  EXPECT_TRUE(afterCanary.last().startsWith(
      QStringLiteral("routers: 3 of 3 ended (0 finished, 1 failed, 2 skipped, 0 cancelled)")))
      << afterCanary.last().toStdString();

  // Routers restarting after the switch are counted as waiting.
  const Result restart = fleet({"normal"}, {});
  EXPECT_EQ(restart.exitCode, 0) << restart.out.toStdString();
  // The routers need not restart at the same moment, so a status line with one, two or three of
  // them waiting will do.
  static const QRegularExpression waiting(QStringLiteral("[123] waiting for the router's restart"));
  EXPECT_FALSE(drawn(restart.out).filter(waiting).isEmpty()) << restart.out.toStdString();
  EXPECT_TRUE(drawn(restart.out)
                  .last()
                  .startsWith(QStringLiteral(
                      "routers: 3 of 3 ended (3 finished, 0 failed, 0 skipped, 0 cancelled)")));
}

TEST_F(TerminalTest, ASignalAtTheQuestionCancelsAtOnceAndNothingIsSent) {
  Write("fw.img", TaggedImage(100000));
  const struct {
    const char* name;
    int signal;  // 0: Ctrl-C typed at the terminal
    int status;
  } cases[] = {{"Ctrl-C", 0, 130}, {"SIGTERM", SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString port = StartRouter("ready");
    QProcess script;
    StartOnTerminal(script, {"download", "--host", "127.0.0.1", "--port", port, "fw.img"}, "xterm",
                    80);
    QByteArray shown;
    // The question ends without a line feed, so the test waits for its full text, which may arrive
    // in pieces. After 10 seconds without output the loop gives up and the assertion below reports
    // what was shown.
    while (!shown.contains("[o = OK, c = Cancel] ") && script.waitForReadyRead(10000)) {
      shown += script.readAll();
    }
    ASSERT_TRUE(shown.contains("[o = OK, c = Cancel] ")) << shown.toStdString();
    if (c.signal == 0) {
      // The terminal turns this character into SIGINT for the program in front, hence exit status
      // 130 as for the signal itself.
      script.write("\x03");
    } else {
      static const QRegularExpression pid(QStringLiteral("PID=(\\d+)"));
      ::kill(static_cast<pid_t>(pid.match(QString::fromUtf8(shown)).captured(1).toInt()), c.signal);
    }
    const Result run = Finish(script, 5000);
    EXPECT_EQ(run.exitCode, c.status);
    // The text may have come in either part of the output, so both are searched. The terminal
    // writes each line feed as a carriage return and a line feed.
    EXPECT_TRUE((shown + run.out.toUtf8()).contains("Download cancelled\r\n"));
    const Result router = Finish(m_router, 5000);
    EXPECT_FALSE(router.out.contains(QStringLiteral("start"))) << router.out.toStdString();
    EXPECT_TRUE(router.out.contains(QStringLiteral("query -> status 2")))
        << "the question came after the router's answer";
  }
}

// Half of 3000000 bytes in 1000 ms leaves one more second, shown as 0:01. The full bar has 30
// cells, 15 of them filled; at 40 columns 11 cells remain, and half of these, rounded down, is 5.
TEST(ProgressBar, NarrowerTerminalsDropTheRateThenTheTimeLeftThenShortenTheBar) {
  const auto bar = [](int columns) {
    return QString::fromStdString(ProgressBar(1500000, 3000000, 1000, columns));
  };
  EXPECT_TRUE(bar(79).contains(QStringLiteral("/s, ")));
  EXPECT_TRUE(bar(79).startsWith(QStringLiteral("[###############               ] ")));
  EXPECT_FALSE(bar(70).contains(QStringLiteral("/s")));
  EXPECT_TRUE(bar(70).contains(QStringLiteral(", 0:01 left")));
  EXPECT_FALSE(bar(60).contains(QStringLiteral("left")));
  EXPECT_TRUE(bar(60).startsWith(QStringLiteral("[###############               ] ")));
  EXPECT_TRUE(bar(40).startsWith(QStringLiteral("[#####      ] ")));
  EXPECT_FALSE(bar(20).contains(u'#')) << "too narrow for a bar";
  for (int columns = 1; columns <= 120; ++columns) {
    EXPECT_LE(DisplayWidth(bar(columns)), columns) << columns;
  }
  // A number is shown whole or not at all, at every width.
  static const QRegularExpression number(QStringLiteral("\\d+"));
  const auto numbers = [](const QString& text) {
    QStringList found;
    for (auto it = number.globalMatch(text); it.hasNext();) found << it.next().captured();
    return found;
  };
  // At 200 columns nothing is cut, so this text holds every number in full. A narrower bar that
  // cut 314572 to 3145 would show a number that is not in this list.
  const QString widest = QString::fromStdString(ProgressBar(10240, 314572, 1000, 200));
  for (int columns = 1; columns <= 120; ++columns) {
    const QString narrow = QString::fromStdString(ProgressBar(10240, 314572, 1000, columns));
    for (const QString& shown : numbers(narrow)) {
      EXPECT_TRUE(numbers(widest).contains(shown)) << columns << ": " << narrow.toStdString();
    }
  }
  // Eight columns would end inside 345 and show "12 of 34", so the text goes back to the last
  // whole word.
  EXPECT_EQ(FitWidth(QStringLiteral("12 of 345 routers"), 8), QStringLiteral("12 of"));
  // Kana and kanji take two columns each.
  EXPECT_EQ(DisplayWidth(QStringLiteral("残り 0:03")), 9);
  // Two kana fill four of the five columns. A third would need six, so one column stays unused.
  EXPECT_EQ(FitWidth(QStringLiteral("バイト送信"), 5), QStringLiteral("バイ"));
}

TEST(PermanentWriteQuestion, OkAndYesInTheirUsualSpellingsAreOkAndAnythingElseIsCancel) {
  const struct {
    const char* typed;
    // The whole answer must match once the spaces around it are gone, in either case: "yesterday"
    // and "okay?" begin like an agreement and still cancel. An empty line cancels too, and "YES"
    // counts even without a line feed.
    bool ok;
  } answers[] = {{"o\n", true},      {"OK\n", true},   {" ok \n", true},  {"y\n", true},
                 {"Yes\n", true},    {"YES", true},    {"\n", false},     {"c\n", false},
                 {"n\n", false},     {"no\n", false},  {"oops\n", false}, {"yesterday\n", false},
                 {"okay?\n", false}, {"はい\n", false}};
  for (const auto& answer : answers) {
    EXPECT_EQ(ConsoleOperator::IsOk(answer.typed), answer.ok) << answer.typed;
  }
}

TEST_F(TerminalTest, ADumbTerminalGetsNoBarAndNoControlCharacters) {
  Write("fw.img", TaggedImage(100000));
  const QString port = StartRouter("ready");
  const Result run =
      OnTerminal({"download", "--host", "127.0.0.1", "--port", port, "--yes", "fw.img"}, "dumb");
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
  // Only the escape character is looked for, since the terminal itself adds carriage returns at
  // the line ends.
  EXPECT_FALSE(run.out.contains(QChar(0x1b)));
  EXPECT_FALSE(run.out.contains(QStringLiteral("bytes 100%")));
}

TEST_F(TerminalTest, OffATerminalBothStreamsKeepEveryLine) {
  Write("fw.img", TaggedImage(70000));
  const QString port = StartRouter("ready");
  const Result run = Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "fw.img"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // 70000 bytes hold one full block of 65536, hence one "64K" line, and 70000 / 1024 is 68.4,
  // shown rounded up as 69. The whole text is compared, down to the space after the file's name.
  EXPECT_EQ(run.out, QStringLiteral("Downloading %1 \n"
                                    "Firmware version 3.0.1 .\n"
                                    "127.0.0.1 Connecting...\n"
                                    "Download start\n"
                                    "64K bytes sent\n"
                                    "69KBytes downloaded\n"
                                    "Download finished\n")
                         .arg(m_dir.filePath("fw.img")));
  // The answer given by --yes is recorded on standard error together with the question, so a
  // script that reads standard output does not meet it.
  EXPECT_EQ(run.err, QStringLiteral("Firmware version 3.0.1 .\n"
                                    "Permanent write! Continue? OK (--yes)\n"
                                    "Download finished\n"));
}

}  // namespace
}  // namespace zentrova::test
