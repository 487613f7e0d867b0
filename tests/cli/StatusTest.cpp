// zentrova-cli status against simulated routers: each router's state from
// its one reply, the table, the JSON events and the report, the exit
// status, the routers read as a download reads them, and the simulators'
// own lines, which show that nothing but the query frame reached a router.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

#include "cli/Screen.h"
#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

// Each test compares up to three views of one run: the table on standard output, the report file
// and the simulators' own lines. A router's index in the scenario list is also its index in the
// port list, the hosts file and the report, so these orders must stay the same.
class StatusTest : public CliTest {
 protected:
  // `zentrova-router-sim --routers N --once`, router I playing scenarios[I];
  // gives the ports.
  QStringList StartFleetIn(QProcess& sim, const QStringList& scenarios) {
    // Every scenario is tied to its router by number: {"normal", "ready"} becomes --scenario
    // 0=normal --scenario 1=ready.
    QStringList arguments;
    for (int i = 0; i < scenarios.size(); ++i) {
      arguments << "--scenario" << QStringLiteral("%1=%2").arg(i).arg(scenarios[i]);
    }
    const QStringList ports =
        StartFleetProgram(sim, static_cast<int>(scenarios.size()), arguments, m_dir.path());
    // A fatal assertion cannot stand in a function that returns a value, so a fleet of the wrong
    // size is only recorded here. Callers must assert the size themselves before they index the
    // ports.
    EXPECT_EQ(ports.size(), scenarios.size());
    return ports;
  }

  // The table's row of a router.
  static QString Row(const QString& out, const QString& router) {
    for (const QString& line : out.split(u'\n')) {
      if (line.startsWith(router + u' ')) return line;
    }
    return {};
  }

  // What a simulated router of a fleet said of each frame it received: its
  // stage lines, but for the connections' coming and going.
  static QStringList FramesSeen(const QString& simOut, const QString& port) {
    QStringList seen;
    for (const QString& line : simOut.split(u'\n')) {
      if (!line.startsWith(port + QStringLiteral(": "))) continue;
      // The port, the colon and the space are cut off, so "40001: [1] query -> status 1" leaves
      // "[1] query -> status 1", which can be compared without knowing the port.
      const QString stage = line.mid(port.size() + 2);
      // The first two patterns begin at the bracket that ends the connection's number, so they
      // drop these lines for a second connection as well as for the first. Any other line is kept,
      // so an unexpected frame shows up in the comparison.
      if (stage.contains(QStringLiteral("] connection from ")) ||
          stage.endsWith(QStringLiteral("] connection closed")) ||
          stage == QStringLiteral("download incomplete")) {
        continue;
      }
      seen << stage;
    }
    return seen;
  }

  // A report that is missing its array or is not JSON gives an empty array here, not an error, so
  // callers check the size before they read the entries.
  static QJsonArray ReportRouters(const QByteArray& report) {
    return QJsonDocument::fromJson(report).object()["routers"].toArray();
  }
};

// The newline is the one character below 0x20 that passes. A carriage return, a tab or an escape
// counts as a control character.
bool HasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() < 0x20 && c != u'\n'; });
}

// A peer that reads the query and closes the connection without a reply.
class ClosingPeer {
 public:
  // Port 0 lets the system choose a free port. The handlers run in the test's own thread, so this
  // peer acts only while that thread processes events.
  ClosingPeer() {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = m_server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        // The query is 8 bytes and may arrive in pieces, so a smaller count waits for the next
        // signal. Closing earlier would end the connection before the whole query had come.
        if (socket->bytesAvailable() >= 8) socket->close();
      });
    });
  }
  QString Port() const { return QString::number(m_server.serverPort()); }

 private:
  QTcpServer m_server;
};

// A port that was free a moment ago refuses connections now.
QString RefusingPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  // The number is read while the probe still listens; the probe's destructor then closes the port
  // as the function returns.
  return QString::number(probe.serverPort());
}

struct StateCase {
  const char* name;
  const char* scenario;  // the simulator's; empty for the test's own peers
  const char* state;
  const char* detail;   // in the table's row
  const char* value;    // the report's `value`, if any
  int nakCode;          // the report's `nakCode`, or -1
  const char* simLine;  // the one frame the router saw, as it says it
};
// The replies show how close the kinds lie: 01 00 and 00 01 after 52 05 both count as status 1,
// while 00 03 there is no known status. A NAK's code is read high byte first, so 52 06 00 10 gives
// 0x0010. A new row also changes the counts in the expected summary line.
const StateCase kStates[] = {
    {"status 1", "normal", "normal", "status 1: not in download mode", nullptr, -1,
     "[1] query -> status 1 (52 05 01 00 00 00 00 00)"},
    {"status 2", "ready", "download-mode", "status 2: in download mode, waiting for an image",
     nullptr, -1, "[1] query -> status 2 (52 05 02 00 00 00 00 00)"},
    {"status 1 swapped", "swapped-status", "normal", "status 1: not in download mode", nullptr, -1,
     "[1] query -> status 1 (52 05 00 01 00 00 00 00)"},
    {"unknown status", "bad-status", "unknown-status",
     "a status reply of no known kind: 52 05 00 03 00 00 00 00", "52 05 00 03 00 00 00 00", -1,
     "[1] query -> fault (52 05 00 03 00 00 00 00)"},
    {"ack", "ack-query", "unknown-status", "acknowledged in transfer state 1",
     "52 03 00 00 00 00 00 00", -1, "[1] query -> fault (52 03 00 00 00 00 00 00)"},
    {"unknown class", "bad-class", "unknown-status", "of no known class: 52 04 00 00 00 00 00 00",
     "52 04 00 00 00 00 00 00", -1, "[1] query -> fault (52 04 00 00 00 00 00 00)"},
    {"nak", "nak:query:0x0010", "nak", "the router refused with NAK code 0x0010", nullptr, 0x0010,
     "[1] query -> NAK (52 06 00 10 00 00 00 00)"},
    {"silent", "silent", "no-reply", "no reply within 1 seconds", nullptr, -1,
     "[1] 8 bytes received, not answering"},
    {"short", "short", "no-reply", "sent 7 byte(s) where an 8-byte reply was due", nullptr, -1,
     "[1] query -> fault (52 05 01 00 00 00 00)"},
    {"closed", "", "no-reply", "closed the connection where a reply was due", nullptr, -1, ""},
    {"refused", "", "unreachable", "the connection was not made: the router refused the connection",
     nullptr, -1, ""},
};

TEST_F(StatusTest, EachRouterIsInTheStateItsOneReplyTellsAndHearsNothingButTheQuery) {
  QStringList scenarios;
  for (const StateCase& c : kStates) {
    // Rows without a scenario are played by the test's own peers, so the simulator starts nine
    // routers for the eleven rows.
    if (*c.scenario != '\0') scenarios << c.scenario;
  }
  QProcess sim;
  const QStringList simPorts = StartFleetIn(sim, scenarios);
  ASSERT_EQ(simPorts.size(), scenarios.size());
  const ClosingPeer closing;
  const QString refusing = RefusingPort();
  QStringList ports;
  // The second index moves on only when a simulator's port is taken, which keeps ports[i] in step
  // with kStates[i] wherever the two other peers stand in the table.
  for (qsizetype i = 0, next = 0; i < std::ssize(kStates); ++i) {
    // As a string view the name is compared by its text; two plain char pointers would be compared
    // by address.
    const std::string_view name = kStates[i].name;
    ports << (name == "closed" ? closing.Port() : name == "refused" ? refusing : simPorts[next++]);
  }

  // The timeout of 1 is what the silent router's detail repeats as "no reply within 1 seconds".
  // With four routers asked at a time they may end in another order than they were named, yet the
  // report is checked in the order of the hosts file.
  const Result result = Cli({"status", "--hosts", HostsFile(ports), "--timeout", "1", "--report",
                             "status.json", "--parallel", "4"});
  // One router in any state other than normal or download-mode is enough for exit status 1.
  EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
  EXPECT_EQ(result.err, QString()) << "the table tells every router";
  EXPECT_FALSE(HasControlCharacter(result.out)) << "a pipe gets no control character";
  EXPECT_TRUE(result.out.startsWith(QStringLiteral("ROUTER ")));
  // The counts follow from the table of cases: 2 + 1 + 3 + 1 + 3 + 1 + 0 = 11. States with no
  // router are still printed, with 0.
  EXPECT_TRUE(result.out.endsWith(
      QStringLiteral("11 routers: 2 normal, 1 download-mode, 3 unknown-status, 1 nak, 3 no-reply, "
                     "1 unreachable, 0 cancelled\n")))
      << result.out.toStdString();
  // The simulator's lines are collected after it has ended, so a frame that came after the query
  // would be among them.
  const Result simEnd = Finish(sim, 20000);
  const QJsonArray routers = ReportRouters(Read("status.json"));
  ASSERT_EQ(routers.size(), std::ssize(kStates));
  for (qsizetype i = 0; i < std::ssize(kStates); ++i) {
    const StateCase& c = kStates[i];
    SCOPED_TRACE(c.name);
    const QString router = QStringLiteral("127.0.0.1:") + ports[i];
    // The four groups are router, state, seconds with one decimal, and detail. The detail comes
    // last because it alone may contain spaces.
    static const QRegularExpression row(QStringLiteral(R"(^(\S+) +(\S+) +(\d+\.\d) +(.*)$)"));
    const QRegularExpressionMatch columns = row.match(Row(result.out, router));
    ASSERT_TRUE(columns.hasMatch()) << result.out.toStdString();
    EXPECT_EQ(columns.captured(2), c.state);
    EXPECT_TRUE(columns.captured(4).contains(QString::fromUtf8(c.detail)))
        << columns.captured(4).toStdString();

    const QJsonObject entry = routers[i].toObject();
    EXPECT_EQ(entry["router"].toString(), router);
    EXPECT_EQ(entry["state"].toString(), c.state);
    // A missing value reads as an empty string, and a missing NAK code as the default -1, so the
    // rows that expect neither are checked by the same two lines.
    EXPECT_EQ(entry["value"].toString(), c.value == nullptr ? QString() : c.value);
    EXPECT_EQ(entry["nakCode"].toInt(-1), c.nakCode);
    // The report's result is coarser than its state: a NAK is a reply too, yet it counts as
    // failed, as do the replies of unknown status.
    const bool answered =
        std::string_view(c.state) == "normal" || std::string_view(c.state) == "download-mode";
    EXPECT_EQ(entry["result"].toString(), answered ? "finished" : "failed");

    if (*c.scenario == '\0') continue;
    // The whole list is compared, not searched, so a second frame fails the test even when the
    // first was the right query.
    EXPECT_EQ(FramesSeen(simEnd.out, ports[i]), QStringList{c.simLine}) << simEnd.out.toStdString();
  }
  const QJsonObject report = QJsonDocument::fromJson(Read("status.json")).object();
  EXPECT_EQ(report["command"].toString(), "status");
  EXPECT_EQ(report["version"].toInt(), 2);
  // The key must be there with a JSON null: a missing key reads as undefined, for which isNull()
  // is false.
  EXPECT_TRUE(report["image"].isNull()) << "no image is sent";
}

// The shell's printf repeats its format for each argument, so two ports give two lines on standard
// input, which "--hosts -" reads.
TEST_F(StatusTest, RoutersThatAnswerStatusOneOrTwoEndWithStatusZeroAndQuietKeepsTheTable) {
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, {"normal", "ready"});
  ASSERT_EQ(ports.size(), 2);
  // The routers come from standard input, as a script pipes them.
  const Result result = Shell(QStringLiteral("printf '127.0.0.1:%s\\n' %1 | "
                                             "\"$CLI\" status --hosts - -q")
                                  .arg(ports.join(u' ')));
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.err, QString());
  EXPECT_FALSE(HasControlCharacter(result.out));
  const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
  // The four lines are the heading, one row for each of the two routers, and the summary. With -q
  // all of them must still be there.
  ASSERT_EQ(lines.size(), 4) << result.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ROUTER "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral(" STATE ")));
  EXPECT_TRUE(Row(result.out, "127.0.0.1:" + ports[0]).contains(QStringLiteral(" normal ")));
  EXPECT_TRUE(Row(result.out, "127.0.0.1:" + ports[1]).contains(QStringLiteral(" download-mode ")));
  EXPECT_EQ(lines[3], QStringLiteral("2 routers: 1 normal, 1 download-mode, 0 unknown-status, 0 "
                                     "nak, 0 no-reply, 0 unreachable, 0 cancelled"));
  Finish(sim, 10000);
}

// One simulated router serves the whole test. The wrong usages run first, and the simulator's
// connection numbers at the end show whether one of them reached it.
TEST_F(StatusTest, RoutersAreReadAsADownloadReadsThemAndAWrongUsageTouchesNone) {
  const QString port = StartRouter("normal");
  ASSERT_NE(port, "0");
  Write("hosts", "127.0.0.1:" + port.toUtf8() + "\n");
  struct Wrong {
    const char* name;
    QStringList arguments;
    const char* says;
  };
  const Wrong wrongs[] = {
      {"no router", {}, "--host HOST or --hosts FILE is needed"},
      {"an argument",
       {"--host", "127.0.0.1:" + port, "fw.img"},
       "status takes no argument: 'fw.img'"},
      {"nothing to confirm", {"--host", "127.0.0.1:" + port, "--yes"}, "unknown option '--yes'"},
      {"one router by two spellings",
       {"--host", "127.0.0.1:" + port, "--host", "localhost:" + port},
       "is named twice: --host 127.0.0.1:"},
      {"a host and a hosts line", {"--host", "127.1:" + port, "--hosts", "hosts"}, "hosts:1"},
      {"a report over the hosts file", {"--hosts", "hosts", "--report", "hosts"}, "--report"},
  };
  for (const Wrong& wrong : wrongs) {
    SCOPED_TRACE(wrong.name);
    const Result result = Cli(QStringList{"status"} + wrong.arguments);
    // Wrong usage has its own exit status, 2, apart from the 1 of a run in which a router failed.
    // Nothing goes to standard output, so a script that reads the table gets no partial one.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("zentrova-cli status: ")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(wrong.says))) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
  }
  // The loop above looks only for the first place in the message, so the second is checked here.
  EXPECT_TRUE(Cli({"status", "--host", "127.0.0.1:" + port, "--host", "localhost:" + port})
                  .err.contains(QStringLiteral("and --host localhost:") + port))
      << "both places are named";
  // The refused report named the hosts file as its target, so its content must be just what was
  // written.
  EXPECT_EQ(Read("hosts"), "127.0.0.1:" + port.toUtf8() + "\n");

  // By name, and a name that resolves nowhere: that router alone is unreachable.
  const Result named =
      Cli({"status", "--host", "localhost:" + port, "--host", "no-such-router.invalid"});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_TRUE(Row(named.out, "localhost:" + port).contains(QStringLiteral(" normal ")))
      << named.out.toStdString();
  // A router named without a port is shown with the default port 2222. Names under .invalid are
  // reserved and never resolve, so this case needs no network.
  EXPECT_TRUE(
      Row(named.out, "no-such-router.invalid:2222").contains(QStringLiteral(" unreachable ")))
      << named.out.toStdString();
  EXPECT_TRUE(Row(named.out, "no-such-router.invalid:2222")
                  .endsWith(QStringLiteral("the host name was not found")))
      << named.out.toStdString();
  // The simulator saw one connection in all: none of the wrong usages reached it.
  const Result simEnd = Finish(m_router, 10000);
  EXPECT_TRUE(simEnd.out.contains(QStringLiteral("[1] connection from ")));
  EXPECT_FALSE(simEnd.out.contains(QStringLiteral("[2] connection from ")))
      << simEnd.out.toStdString();
}

TEST_F(StatusTest, JsonLinesAndTheReportCarryEachRoutersState) {
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, {"ready", "nak:query:0x8000"});
  ASSERT_EQ(ports.size(), 2);
  const Result result =
      Cli({"status", "--hosts", HostsFile(ports), "--json", "--report", "r.json"});
  EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
  QStringList events;
  // Routers may end in either order, so their end events are looked up by name. A second end for
  // one router would replace the first here, which is why the events are also counted.
  QMap<QString, QJsonObject> ends;
  for (const QString& line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonObject event = QJsonDocument::fromJson(line.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << "not JSON: " << line.toStdString();
    events << event["event"].toString();
    if (event["event"] == "end") ends.insert(event["router"].toString(), event);
  }
  // Two connects, two ends and one summary make five. Other events may come between them, so the
  // check sets only a lower bound, and it also guards the call of last() below.
  ASSERT_GE(events.size(), 5);
  EXPECT_EQ(events.count("connect"), 2);
  EXPECT_EQ(events.count("end"), 2);
  EXPECT_EQ(events.last(), "summary");
  const QJsonObject ready = ends.value("127.0.0.1:" + ports[0]);
  EXPECT_EQ(ready["state"].toString(), "download-mode");
  EXPECT_EQ(ready["result"].toString(), "finished");
  const QJsonObject nak = ends.value("127.0.0.1:" + ports[1]);
  EXPECT_EQ(nak["state"].toString(), "nak");
  // 0x8000 has the highest of its 16 bits set, so this also shows that the code is written as the
  // positive number 32768.
  EXPECT_EQ(nak["nakCode"].toInt(), 0x8000);
  EXPECT_EQ(nak["ending"].toString(), "nak");
  const QJsonArray routers = ReportRouters(Read("r.json"));
  ASSERT_EQ(routers.size(), 2);
  EXPECT_EQ(routers[0].toObject()["state"].toString(), "download-mode");
  EXPECT_EQ(routers[1].toObject()["state"].toString(), "nak");
  Finish(sim, 10000);

  // A status report is no download's: a rerun of it is refused.
  Write("fw.img", TaggedImage(3000));
  const Result rerun = Cli({"download", "--rerun", "r.json", "--yes", "fw.img"});
  // The image exists and is tagged, and --yes answers the question, so the report is what the
  // refusal is about.
  EXPECT_EQ(rerun.exitCode, 2);
  EXPECT_TRUE(rerun.err.contains(QStringLiteral("is the report of a status run, not of download")))
      << rerun.err.toStdString();
}

TEST_F(StatusTest, ASignalClosesEveryConnectionInOrderAndCancelsEachRouter) {
  struct Interrupt {
    int signal;
    int exitCode;
  };
  // The exit status is 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15 and
  // gives 143.
  const Interrupt interrupts[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const Interrupt& sent : interrupts) {
    SCOPED_TRACE(sent.signal);
    QProcess sim;
    const QStringList ports = StartFleetIn(sim, {"silent", "silent", "silent"});
    ASSERT_EQ(ports.size(), 3);
    QProcess cli;
    // Two silent routers take both parallel places, so the third is still waiting for its turn
    // when the signal comes.
    StartCli(cli, {"status", "--hosts", HostsFile(ports), "--parallel", "2", "--timeout", "0",
                   "--report", "r.json"});
    // Both routers asked received the query and stay silent.
    QByteArray seen;
    // The text collected so far is kept between calls, so a count is the total since the simulator
    // started, not since the last call. If 10 seconds pass without output the loop ends, and the
    // lower count fails the caller's check.
    const auto readUntil = [&sim, &seen](const char* line, int count) {
      while (seen.count(line) < count && sim.waitForReadyRead(10000)) seen += sim.readAll();
      return seen.count(line);
    };
    // The signal may go out only once both queries have arrived; sent sooner, it could find a
    // router not yet asked, and the endings below would differ.
    ASSERT_EQ(readUntil("not answering", 2), 2);
    ::kill(static_cast<pid_t>(cli.processId()), sent.signal);
    const Result result = Finish(cli, 20000);
    EXPECT_EQ(result.exitCode, sent.exitCode) << result.err.toStdString();
    for (const QString& port : ports) {
      EXPECT_TRUE(Row(result.out, "127.0.0.1:" + port).contains(QStringLiteral(" cancelled ")))
          << result.out.toStdString();
    }
    EXPECT_TRUE(
        result.out.endsWith(QStringLiteral("3 routers: 0 normal, 0 download-mode, 0 "
                                           "unknown-status, 0 nak, 0 no-reply, 0 "
                                           "unreachable, 3 cancelled\n")))
        << result.out.toStdString();
    QStringList endings;
    for (const QJsonValue& router : ReportRouters(Read("r.json"))) {
      endings << router.toObject()["ending"].toString();
    }
    // The endings stand in the order of the hosts file: the two routers asked first had a
    // connection to close, the third had none.
    EXPECT_EQ(endings, QStringList({"closed", "closed", "never-started"}));
    // The two asked saw their connection closed, and the third none.
    EXPECT_EQ(readUntil("] connection closed", 2), 2);
    // The third router never gets a connection, so the simulator is stopped here and not waited
    // for as in the other tests.
    sim.kill();
    sim.waitForFinished();
    // What readUntil took from the process is no longer in its buffer, so the full output is that
    // text followed by the rest.
    const QString simOut = QString::fromUtf8(seen + sim.readAll());
    for (const QString& port : ports.mid(0, 2)) {
      EXPECT_EQ(FramesSeen(simOut, port), QStringList{"[1] 8 bytes received, not answering"});
    }
    // FramesSeen leaves out connection lines, so the absence of a connection has to be checked in
    // the raw output.
    EXPECT_FALSE(simOut.contains(ports[2] + QStringLiteral(": [1] connection from")));
  }
}

TEST_F(StatusTest, TheJapaneseTableSpeaksJapaneseAndLinesUpItsColumns) {
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, {"normal", "ready", "nak:query:0x0040"});
  ASSERT_EQ(ports.size(), 3);
  const Result result = RunInJapanese("zentrova-cli", {"status", "--hosts", HostsFile(ports)});
  EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
  Finish(sim, 10000);
  const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << result.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ルーター"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("状態")));
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("詳細")));
  EXPECT_TRUE(Row(result.out, "127.0.0.1:" + ports[0]).contains(QStringLiteral(" 通常 ")));
  EXPECT_TRUE(Row(result.out, "127.0.0.1:" + ports[1])
                  .contains(QStringLiteral("ダウンロードモードで、イメージを待っています")));
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("ルーター 3 台: 通常 1、ダウンロードモード 1")))
      << lines[4].toStdString();
  // The seconds column ends at the same terminal column in every row, the
  // heading's too.
  static const QRegularExpression upToSeconds(QStringLiteral(R"(^(\S+ +\S+ +(\d+\.\d|秒)))"));
  QList<int> ends;
  for (const QString& line : lines.mid(0, 4)) {
    const QRegularExpressionMatch match = upToSeconds.match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    // The width is counted in terminal columns, since kana and kanji take two each; the number of
    // characters would differ between rows that line up on the screen.
    ends << DisplayWidth(match.captured(1));
  }
  // All four widths, the heading's and the three rows', must equal the first.
  EXPECT_EQ(ends.count(ends.first()), 4) << result.out.toStdString();
}

// The English line is compared to its end, spacing included, while the Japanese texts are compared
// only by how they begin.
TEST_F(StatusTest, TheCommandListAndTheHelpNameStatusInBothLanguages) {
  EXPECT_TRUE(Cli({"--help"})
                  .out.contains(QStringLiteral(
                      "  status      ask routers how they stand, changing nothing\n")));
  const Result help = Cli({"status", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: zentrova-cli status ")));
  EXPECT_TRUE(RunInJapanese("zentrova-cli", {"--help"})
                  .out.contains(QStringLiteral("  status      ルーターの状態を、何も変えずに")));
  EXPECT_TRUE(RunInJapanese("zentrova-cli", {"status", "--help"})
                  .out.startsWith(QStringLiteral("使い方: zentrova-cli status ")));
}

}  // namespace
}  // namespace zentrova::test
