// One image into many routers: a fleet of simulated routers in one
// simulator program, zentrova-cli with --host repeated or --hosts FILE.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <csignal>

#include "cli/RerunReport.h"
#include "cli/RouterList.h"
#include "cli/Screen.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/ScriptedOperator.h"

namespace zentrova::test {
namespace {

// Runs the real command-line program against simulated routers and checks exit status, both output
// streams, JSON reports and the images the routers saved. A fleet test writes an image into the
// test folder, starts one simulator that saves each router's image as PORT.img there, runs a
// download and then compares what both sides say. The order of the ports list ties everything
// together: the index picks the router in a scenario such as "3=...", its saved file and its
// report entry. The last two tests start no program and call the report reader and the hosts file
// reader directly with files they write themselves.
class FleetTest : public CliTest {
 protected:
  // Starts `zentrova-router-sim --routers COUNT --once` with the scenarios
  // given, each router saving into the folder's PORT.img; gives the ports.
  QStringList StartFleetIn(QProcess& sim, int count, const QStringList& scenarios) {
    QStringList arguments{"--save", m_dir.path()};
    for (const QString& scenario : scenarios) arguments << "--scenario" << scenario;
    const QStringList ports = StartFleetProgram(sim, count, arguments, m_dir.path());
    // A function that returns a value cannot use ASSERT, so a short list is only recorded here;
    // just an ASSERT in the test's own body can end the test before it indexes the ports.
    EXPECT_EQ(ports.size(), count);
    return ports;
  }

  // The summary table's row of a router.
  static QString Row(const QString& out, const QString& port) {
    // The space after the port keeps 4000 from matching the row of 40001. Without a matching row
    // the result is an empty string, so a check that the row contains something fails instead of
    // reading another router's row.
    for (const QString& line : out.split(u'\n')) {
      if (line.startsWith(QStringLiteral("127.0.0.1:") + port + u' ')) return line;
    }
    return {};
  }
};

TEST_F(FleetTest, NoRouterOfAFleetIsReconnectedBeforeThePauseIsOver) {
  // 30 routers switching to download mode at once: each reconnection is
  // timed by the simulator, from its switch ack to the new connection.
  Write("fw.img", TaggedImage(3000));
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 30, {"normal"});
  ASSERT_EQ(ports.size(), 30);
  // With --parallel equal to the fleet's size no router waits for a free place, so the 30 pauses
  // overlap. A pause shared or cut short between routers would show up as a gap that is too small.
  const Result result =
      Cli({"download", "--hosts", HostsFile(ports), "--parallel", "30", "--yes", "fw.img"});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  const Result simEnd = Finish(sim, 20000);
  EXPECT_EQ(simEnd.exitCode, 0);
  static const QRegularExpression gap(QStringLiteral(", (\\d+) ms after the switch ack"));
  QList<qint64> gaps;
  // Captures the milliseconds from the simulator's own output: ", 3050 ms after the switch ack"
  // gives 3050. The client's view of the time plays no part.
  for (auto it = gap.globalMatch(simEnd.out); it.hasNext();) {
    gaps << it.next().captured(1).toLongLong();
  }
  // Must come before the loop: with no matches the loop below would check nothing and pass.
  ASSERT_EQ(gaps.size(), 30) << simEnd.out.toStdString();
  // Only a lower bound is checked. A slow machine lengthens the gaps, so an upper bound would make
  // the test depend on load.
  for (const qint64 milliseconds : gaps) EXPECT_GE(milliseconds, 3000);
}

TEST_F(FleetTest, ALowOpenFilesLimitRunsFewerRoutersAtOnceAndFailsNone) {
  const QByteArray image = TaggedImage(5000);
  Write("fw.img", image);
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 100, {"ready"});
  ASSERT_EQ(ports.size(), 100);
  // The returned name is not needed, since the shell command reads the file under its name, hosts.
  HostsFile(ports);
  // 64 descriptors in all (soft and hard): far fewer than 100 sockets.
  const Result result = Shell(QStringLiteral(
      "ulimit -n 64 && \"$CLI\" download --hosts hosts --parallel 100 --yes fw.img"));
  // Asking for 100 at a time under a limit of 64 is no error: the program lowers the number and
  // still serves the whole list.
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_TRUE(result.out.endsWith(
      QStringLiteral("100 of 100 routers finished, 0 failed, 0 cancelled, 0 skipped\n")))
      << result.out.right(300).toStdString();
  // The multiline option lets ^ and $ match at line ends, so the notice has to be a whole line of
  // its own. The number of routers stays open in the pattern, while the limit of 64 is fixed by
  // the shell command.
  static const QRegularExpression lowered(
      QStringLiteral("^zentrova-cli: \\d+ routers at a time: the open-files limit \\(64\\) allows "
                     "no more$"),
      QRegularExpression::MultilineOption);
  // The notice concerns the run and not a router, so it appears once, however many routers have to
  // wait.
  EXPECT_EQ(result.err.count(lowered), 1) << result.err.toStdString();
  EXPECT_EQ(Finish(sim, 20000).exitCode, 0);
  for (const QString& port : ports) EXPECT_EQ(Read(port + ".img"), image) << port.toStdString();
}

TEST_F(FleetTest, EveryRouterGetsTheImageExceptThoseWithFaultsWhichAreReportedWithTheirCauses) {
  const QByteArray image = TaggedImage(150000);
  Write("fw.img", image);
  QProcess sim;
  // A scenario without a number goes to the whole fleet, and "3=" or "11=" replaces it for the
  // router at that index, counted from 0. So ports[3] refuses at the start and ports[11] falls
  // silent after the switch.
  const QStringList ports =
      StartFleetIn(sim, 20, {"normal", "3=nak:start:0x0040", "11=silent-after-switch"});
  ASSERT_EQ(ports.size(), 20);

  // The 2 seconds of --timeout bound the wait for the silent router, and the same number returns
  // in the expected cause texts. Changing it means changing those too.
  const Result result = Cli({"download", "--hosts", HostsFile(ports), "--yes", "--timeout", "2",
                             "--report", "report.json", "fw.img"});
  // One failed router is enough for status 1, even though 18 others finished.
  EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
  const Result simEnd = Finish(sim, 20000);
  EXPECT_EQ(simEnd.exitCode, 1) << "two routers had no complete download";
  for (int i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(i);
    const QString row = Row(result.out, ports[i]);
    if (i == 3 || i == 11) {
      EXPECT_TRUE(row.contains(QStringLiteral(" failed "))) << row.toStdString();
      EXPECT_NE(Read(ports[i] + ".img"), image);
    } else {
      EXPECT_TRUE(row.contains(QStringLiteral(" finished "))) << row.toStdString();
      EXPECT_EQ(Read(ports[i] + ".img"), image) << "byte for byte";
      EXPECT_TRUE(
          result.out.contains(QStringLiteral("127.0.0.1:%1: Download finished\n").arg(ports[i])));
    }
  }
  EXPECT_TRUE(Row(result.out, ports[3]).contains(QStringLiteral("NAK code 0x0040")));
  EXPECT_TRUE(Row(result.out, ports[11]).contains(QStringLiteral("no reply within 2 seconds")));
  // The totals must be the last thing printed, and they add up to the fleet: 18 finished and 2
  // failed make 20.
  EXPECT_TRUE(result.out.endsWith(
      QStringLiteral("18 of 20 routers finished, 2 failed, 0 cancelled, 0 skipped\n")));
  // The answer holds for the whole fleet. The question is still printed with --yes, but it may not
  // be repeated for each of the 20 routers.
  EXPECT_EQ(result.err.count(QStringLiteral("Permanent write! Continue?")), 1) << "asked once";
  // Each failure's box is followed by its cause and hint, prefixed like it.
  const QString nak = QStringLiteral("127.0.0.1:%1: ").arg(ports[3]);
  // The three lines are searched for as one piece of text, so this fails if another router's
  // output lands between them while several run in parallel. The hint's wording is left open.
  EXPECT_TRUE(result.err.contains(nak + QStringLiteral("Invalid firmware\n") + nak +
                                  QStringLiteral("  cause: the router refused with NAK code "
                                                 "0x0040\n") +
                                  nak + QStringLiteral("  hint: ")))
      << result.err.toStdString();
  const QString silent = QStringLiteral("127.0.0.1:%1:   cause: ").arg(ports[11]);
  EXPECT_TRUE(result.err.contains(silent + QStringLiteral("the router sent no reply within 2 "
                                                          "seconds\n")))
      << result.err.toStdString();

  // The same, for a machine.
  const QJsonObject report = QJsonDocument::fromJson(Read("report.json")).object();
  EXPECT_EQ(report["format"].toString(), "zentrova-report");
  EXPECT_EQ(report["version"].toInt(), 2);
  const QJsonObject sent = report["image"].toObject();
  EXPECT_EQ(sent["length"].toInt(), image.size());
  EXPECT_EQ(sent["version"].toString(), "3.0.1");
  // Computed from the bytes the test wrote, so it shows that the report describes the image
  // itself; a rerun relies on this digest to recognise the image.
  EXPECT_EQ(sent["sha256"].toString(),
            QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
  const QJsonArray routers = report["routers"].toArray();
  ASSERT_EQ(routers.size(), 20);
  for (int i = 0; i < routers.size(); ++i) {
    SCOPED_TRACE(i);
    const QJsonObject router = routers[i].toObject();
    // Report entries keep the order of the hosts file and not the order in which routers ended.
    // The indexes 3 and 11 below depend on that.
    EXPECT_EQ(router["port"].toInt(), ports[i].toInt());
    // The ending tells why a router stopped and the result only how: "nak" and "no-reply" are two
    // endings with the one result "failed".
    const char* ending = i == 3 ? "nak" : i == 11 ? "no-reply" : "finished";
    EXPECT_EQ(router["ending"].toString(), ending);
    EXPECT_EQ(router["result"].toString(), i == 3 || i == 11 ? "failed" : "finished");
    // Both faults strike before a byte of the image is acknowledged, so the count is 0 for them
    // and 150000 for the others.
    EXPECT_EQ(router["bytesAcknowledged"].toInt(), i == 3 || i == 11 ? 0 : image.size());
  }
  // JSON has no hexadecimal numbers, so the report holds 64 where the text output says 0x0040.
  EXPECT_EQ(routers[3].toObject()["nakCode"].toInt(), 0x0040);
  EXPECT_TRUE(routers[11].toObject()["cause"].toString().contains("no reply within 2 seconds"));
  EXPECT_EQ(report["totals"].toObject()["finished"].toInt(), 18);
  EXPECT_EQ(report["totals"].toObject()["failed"].toInt(), 2);
}

TEST_F(FleetTest, JsonLinesTakeTheLogLinesPlaceAndTheReportNamesTheOneRouter) {
  const QByteArray image = TaggedImage(70000);
  Write("fw.img", image);
  const QString port = StartRouter("ready");
  const Result result = Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "--json",
                             "--report", "one.json", "fw.img"});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  QStringList events;
  QJsonObject end;
  // With --json every non-empty line of standard output has to parse on its own. A stray log line,
  // even a single one, ends the test with its text shown.
  for (const QString& line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonObject event = QJsonDocument::fromJson(line.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << "not JSON: " << line.toStdString();
    events << event["event"].toString();
    // Kept for the checks after the loop, because the summary event follows it and would otherwise
    // be the last one seen.
    if (event["event"] == "end") end = event;
  }
  // The exact sequence is fixed because a single router runs. The 70000 bytes are sent in two
  // batches, so another image size may change the list.
  EXPECT_EQ(events, (QStringList{"connect", "start", "batch", "batch", "end", "summary"}));
  EXPECT_EQ(end["router"].toString(), "127.0.0.1:" + port);
  EXPECT_EQ(end["bytesAcknowledged"].toInt(), 70000);
  const QJsonObject report = QJsonDocument::fromJson(Read("one.json")).object();
  ASSERT_EQ(report["routers"].toArray().size(), 1);
  EXPECT_EQ(report["routers"].toArray()[0].toObject()["result"].toString(), "finished");
  EXPECT_EQ(report["command"].toString(), "download");
}

// No simulator is started: the image is turned down before a connection is needed, so the two
// addresses can be ones where nothing listens. The report is written all the same, with one entry
// per router asked for.
TEST_F(FleetTest, AStopBeforeAnyTransferIsEveryRoutersEndingInTheReport) {
  Write("untagged.img", QByteArray(100, 'x'));
  const Result result = Cli({"download", "--host", "127.0.0.1", "--host", "127.0.0.2", "--yes",
                             "--report", "stop.json", "untagged.img"});
  EXPECT_EQ(result.exitCode, 1);
  const QJsonObject report = QJsonDocument::fromJson(Read("stop.json")).object();
  // The image stays null because none was prepared. The rerun reader turns such a report down, as
  // it has no digest to compare.
  EXPECT_TRUE(report["image"].isNull());
  const QJsonArray routers = report["routers"].toArray();
  ASSERT_EQ(routers.size(), 2);
  for (const QJsonValue& router : routers) {
    EXPECT_EQ(router.toObject()["ending"].toString(), "no-image-tag");
    EXPECT_FALSE(router.toObject()["cause"].toString().isEmpty());
  }
}

TEST_F(FleetTest, AFleetWithoutFaultsEndsWithStatusZero) {
  const QByteArray image = TaggedImage(70000);
  Write("fw.img", image);
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 3, {"ready"});
  ASSERT_EQ(ports.size(), 3);
  QStringList arguments{"download", "--port", ports[0], "--yes", "--parallel", "2", "fw.img"};
  // --host repeated; a port on a --hosts line overrides --port, as here.
  arguments << "--host"
            << "127.0.0.1"
            << "--hosts" << HostsFile(ports.mid(1));
  const Result result = Cli(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(Finish(sim, 10000).exitCode, 0);
  for (const QString& port : ports) EXPECT_EQ(Read(port + ".img"), image);
  EXPECT_TRUE(result.out.endsWith(
      QStringLiteral("3 of 3 routers finished, 0 failed, 0 cancelled, 0 skipped\n")));
}

TEST_F(FleetTest, QuietLeavesOnlyWhatWentWrongAndTheSummary) {
  const QByteArray image = TaggedImage(70000);
  Write("fw.img", image);
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 3, {"ready", "1=nak:start:0x0040"});
  ASSERT_EQ(ports.size(), 3);
  // The routers come from standard input, as a script pipes them.
  const Result fleet = Shell(QStringLiteral("printf '127.0.0.1:%s\\n' %1 | "
                                            "\"$CLI\" download --hosts - -qy fw.img")
                                 .arg(ports.join(u' ')));
  EXPECT_EQ(fleet.exitCode, 1) << fleet.err.toStdString();
  // Waits for the simulator's end without checking its status, since the router that refused has
  // no complete download.
  Finish(sim, 10000);
  // Standard error: the failing router's lines alone (no answered question,
  // no progress, no other router).
  const QStringList errLines = fleet.err.split(u'\n', Qt::SkipEmptyParts);
  // Without this an empty error output would skip the loop and hide that the failure was not
  // reported at all.
  ASSERT_FALSE(errLines.isEmpty());
  for (const QString& line : errLines) {
    EXPECT_TRUE(line.startsWith(QStringLiteral("127.0.0.1:") + ports[1] + u':'))
        << line.toStdString();
  }
  // Standard output: the summary alone, which still tells every router.
  EXPECT_TRUE(fleet.out.startsWith(QStringLiteral("ROUTER "))) << fleet.out.toStdString();
  EXPECT_TRUE(Row(fleet.out, ports[1]).contains(QStringLiteral(" failed ")));
  EXPECT_TRUE(fleet.out.endsWith(
      QStringLiteral("2 of 3 routers finished, 1 failed, 0 cancelled, 0 skipped\n")));

  // One router that finishes: nothing at all, and status 0.
  const QString port = StartRouter("ready");
  // A single router has no summary table, so nothing is left for --quiet to print. The exit status
  // alone tells of the success.
  const Result one =
      Cli({"download", "--host", "127.0.0.1", "--port", port, "--quiet", "--yes", "fw.img"});
  EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
  EXPECT_EQ(one.out, QString());
  EXPECT_EQ(one.err, QString());
  EXPECT_EQ(Finish(m_router, 10000).exitCode, 0);
  EXPECT_EQ(Read("received.img"), image);
}

// Three routers are given by name in two ways, and a fourth name cannot be resolved. A failed
// lookup has to count as that router's failure and not stop the run.
TEST_F(FleetTest, HostNamesReachAFleetsRoutersAsTheyReachOneAndANameThatFailsFailsAlone) {
  const QByteArray image = TaggedImage(70000);
  Write("fw.img", image);
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 3, {"ready"});
  ASSERT_EQ(ports.size(), 3);
  // By name, repeated and in a hosts file; and a name that resolves nowhere.
  Write("names.txt", "localhost:" + ports[2].toUtf8() + "\n");
  // The top-level domain .invalid is reserved and never resolves, so the failure does not depend
  // on the network the test runs in.
  const Result result =
      Cli({"download", "--host", "localhost:" + ports[0], "--host", "localhost:" + ports[1],
           "--host", "no-such-router.invalid", "--hosts", "names.txt", "--yes", "fw.img"});
  EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
  EXPECT_EQ(Finish(sim, 10000).exitCode, 0);
  for (const QString& port : ports) EXPECT_EQ(Read(port + ".img"), image) << port.toStdString();
  EXPECT_TRUE(result.out.endsWith(
      QStringLiteral("3 of 4 routers finished, 1 failed, 0 cancelled, 0 skipped\n")))
      << result.out.toStdString();
  const QString unresolved = [&] {
    for (const QString& line : result.out.split(u'\n')) {
      if (line.startsWith(QStringLiteral("no-such-router.invalid:"))) return line;
    }
    return QString();
  }();
  EXPECT_TRUE(unresolved.contains(QStringLiteral(" failed "))) << result.out.toStdString();
}

// Both runs are compared with each other rather than with fixed text, so the test holds when a
// message changes but fails when a list of one router brings in address prefixes or a summary
// table.
TEST_F(FleetTest, OneRouterInAHostsFileIsTheSingleRouterDownload) {
  Write("fw.img", TaggedImage(3000));
  const QString byHost = StartRouter("ready");
  const Result single =
      Cli({"download", "--host", "127.0.0.1", "--port", byHost, "--yes", "fw.img"});
  // The fixture holds one single-router simulator, m_router, so the first has to end before the
  // next StartRouter uses it again.
  ASSERT_EQ(Finish(m_router, 10000).exitCode, 0);
  const QString byFile = StartRouter("ready");
  const Result listed = Cli({"download", "--hosts", HostsFile({byFile}), "--yes", "fw.img"});
  EXPECT_EQ(listed.exitCode, single.exitCode);
  EXPECT_EQ(listed.out, single.out);
  EXPECT_EQ(listed.err, single.err);
}

TEST_F(FleetTest, AnInterruptClosesEveryConnectionAndReportsEachRouterCancelled) {
  Write("fw.img", TaggedImage(3000));
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 3, {"silent"});
  ASSERT_EQ(ports.size(), 3);
  QProcess cli;
  // Starts the program without waiting for it, since the signal has to arrive during the run. With
  // --timeout 0 the routers' silence must not end the transfers, and --parallel 2 keeps the third
  // router waiting for its turn.
  StartCli(cli, {"download", "--hosts", HostsFile(ports), "--yes", "--parallel", "2", "--timeout",
                 "0", "--report", "r.json", "fw.img"});
  // Both running routers received the query and stay silent.
  QByteArray seen;
  while (seen.count("not answering") < 2 && sim.waitForReadyRead(10000)) seen += sim.readAll();
  // The signal may be sent only once both transfers are under way. Sent earlier, it could find a
  // router not yet started, and the counts below would differ.
  ASSERT_EQ(seen.count("not answering"), 2);
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  const Result result = Finish(cli, 20000);
  // 128 plus 2, the number of SIGINT: the status a shell gives for a program ended by that signal.
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_EQ(result.out.count(QStringLiteral(": Download cancelled\n")), 2) << "the two running";
  EXPECT_TRUE(result.out.endsWith(
      QStringLiteral("0 of 3 routers finished, 0 failed, 3 cancelled, 0 skipped\n")))
      << result.out.toStdString();
  // The third was never contacted, and no cause claims a transfer for it.
  const QString notStarted =
      QStringLiteral("not started: the run was interrupted before this router's turn");
  EXPECT_TRUE(Row(result.out, ports[2]).endsWith(notStarted)) << result.out.toStdString();
  EXPECT_FALSE(Row(result.out, ports[0]).contains(notStarted));
  const QJsonArray routers = QJsonDocument::fromJson(Read("r.json")).object()["routers"].toArray();
  ASSERT_EQ(routers.size(), 3);
  QStringList endings;
  for (const QJsonValue& router : routers) endings << router.toObject()["ending"].toString();
  // All three results are "cancelled"; the ending separates the two connections that were closed
  // from the router whose turn never came.
  EXPECT_EQ(endings, QStringList({"closed", "closed", "never-started"}));
  EXPECT_EQ(routers[2].toObject()["result"].toString(), "cancelled");
  // The third router never got a connection, so the simulator is killed rather than left to
  // finish. Waiting afterwards keeps the QProcess from being destroyed while its program still
  // runs.
  sim.kill();
  sim.waitForFinished();
}

// One simulator serves three runs of the program. Its routers take one download each, so a run
// that touches a router it should leave alone uses it up and makes the rerun at the end fail.
TEST_F(FleetTest, ACanaryThatFailsHoldsTheFleetBackAndARerunWritesOnlyTheRest) {
  const QByteArray image = TaggedImage(70000);
  Write("fw.img", image);
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 5, {"ready"});
  ASSERT_EQ(ports.size(), 5);
  quint16 refusing = 0;
  {
    QTcpServer probe;  // a port that was free a moment ago refuses connections now
    // Port 0 lets the system pick a free port. The server closes at the end of the block, after
    // which nothing listens there.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    refusing = probe.serverPort();
  }
  // The second canary is a router that cannot be reached.
  QStringList fleet = ports;
  // The fleet is now ports[0], the refusing port, then ports[1] to ports[4]: six routers, of which
  // the first two are the canaries. From here on an index into fleet or the report is one higher
  // than in ports, except for the first.
  fleet.insert(1, QString::number(refusing));
  const Result first = Cli({"download", "--hosts", HostsFile(fleet), "--canary", "2", "--yes",
                            "--report", "first.json", "fw.img"});
  EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
  EXPECT_TRUE(first.err.contains(
      QStringLiteral("canary: 1 router(s) did not finish; the other 4 are skipped")))
      << first.err.toStdString();
  EXPECT_TRUE(Row(first.out, ports[2]).contains(QStringLiteral(" skipped ")));
  EXPECT_TRUE(first.out.contains(QStringLiteral("hint for 4 router(s): find out why")))
      << first.out.toStdString();
  // One canary finished and one failed, so the remaining 6 - 2 = 4 are skipped and not counted as
  // failed.
  EXPECT_TRUE(first.out.endsWith(
      QStringLiteral("1 of 6 routers finished, 1 failed, 0 cancelled, 4 skipped\n")));
  // The simulator saves an image once it saw the connection close.
  EXPECT_TRUE(SpinUntil([&] { return Read(ports[0] + ".img") == image; }, 5000));
  // A skipped router may not have received anything, so no file exists for the four simulated
  // routers behind the canaries.
  for (const QString& port : ports.mid(1)) {
    EXPECT_FALSE(QFile::exists(m_dir.filePath(port + ".img")));
  }
  const QJsonObject firstReport = QJsonDocument::fromJson(Read("first.json")).object();
  const QJsonArray entries = firstReport["routers"].toArray();
  ASSERT_EQ(entries.size(), 6);
  EXPECT_EQ(entries[1].toObject()["ending"].toString(), "connect-failed");
  EXPECT_EQ(entries[2].toObject()["result"].toString(), "skipped");
  // The ending names the cause that lay outside the router, while entry 1, the canary itself, has
  // its own ending "connect-failed".
  EXPECT_EQ(entries[2].toObject()["ending"].toString(), "canary-failed");
  EXPECT_EQ(firstReport["totals"].toObject()["skipped"].toInt(), 4);

  // Another image is not the rollout's: refused before any router is touched.
  Write("other.img", TaggedImage(70001));
  const Result other = Cli({"download", "--rerun", "first.json", "--yes", "other.img"});
  // Status 2 marks a command that was refused before it began; status 1 is kept for runs in which
  // a router did not finish.
  EXPECT_EQ(other.exitCode, 2);
  EXPECT_TRUE(other.err.contains(QStringLiteral("not the image the report's run sent")))
      << other.err.toStdString();

  // The rerun: every router but the one that finished, with its port.
  const Result rerun =
      Cli({"download", "--rerun", "first.json", "--yes", "--report", "rerun.json", "fw.img"});
  EXPECT_EQ(rerun.exitCode, 1) << "the unreachable router fails again";
  EXPECT_TRUE(rerun.out.endsWith(
      QStringLiteral("4 of 5 routers finished, 1 failed, 0 cancelled, 0 skipped\n")))
      << rerun.out.toStdString();
  EXPECT_EQ(Finish(sim, 10000).exitCode, 0) << "each router written into once";
  for (const QString& port : ports) EXPECT_EQ(Read(port + ".img"), image) << port.toStdString();
  QStringList rerunRouters;
  for (const QJsonValue& entry :
       QJsonDocument::fromJson(Read("rerun.json")).object()["routers"].toArray()) {
    rerunRouters << QString::number(entry.toObject()["port"].toInt());
  }
  // The rerun keeps the order of the first run. Leaving out the finished ports[0] gives the
  // refusing port followed by ports[1] to ports[4].
  EXPECT_EQ(rerunRouters, fleet.mid(1));
}

TEST_F(FleetTest, NoRouterStartsOnceTheMostFailuresAllowedHappened) {
  Write("fw.img", TaggedImage(70000));
  QProcess sim;
  const QStringList ports =
      StartFleetIn(sim, 5, {"ready", "0=nak:query:0x0040", "1=nak:query:0x0040"});
  ASSERT_EQ(ports.size(), 5);
  // One router at a time makes the outcome certain: routers 0 and 1 fail, the limit of 2 is
  // reached, and 2, 3 and 4 have not started. With more in parallel some of them could already be
  // running.
  const Result result = Cli({"download", "--hosts", HostsFile(ports), "--parallel", "1",
                             "--max-failures", "2", "--yes", "--json", "fw.img"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains(
      QStringLiteral("the limit of failed routers is reached (--max-failures 2): no further "
                     "router is started; 3 skipped")))
      << result.err.toStdString();
  QStringList results;
  QJsonObject summary;
  for (const QString& line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
    const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
    // Skipped routers get an "end" event as well, so a reader of the lines can count on one per
    // router.
    if (event["event"] == "end") results << event["result"].toString();
    if (event["event"] == "summary") summary = event;
  }
  EXPECT_EQ(results, (QStringList{"failed", "failed", "skipped", "skipped", "skipped"}));
  EXPECT_EQ(summary["skipped"].toInt(), 3);
  // Three routers of this fleet are never connected to, so the simulator is killed instead of
  // waiting for their downloads.
  sim.kill();
  sim.waitForFinished();

  // Every router a canary: nothing is said of others that do not exist.
  Write("small.img", TaggedImage(3000));
  QProcess canaries;
  const QStringList two = StartFleetIn(canaries, 2, {"ready"});
  // Asking for 5 canaries among 2 routers is allowed: both are canaries and no second group
  // follows.
  const Result all = Cli({"download", "--host", "127.0.0.1:" + two[0], "--host",
                          "127.0.0.1:" + two[1], "--canary", "5", "--yes", "small.img"});
  EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
  EXPECT_TRUE(all.err.contains(QStringLiteral("canary: all 2 router(s) are canaries")))
      << all.err.toStdString();
  EXPECT_FALSE(all.err.contains(QStringLiteral("the other 0"))) << all.err.toStdString();
  canaries.kill();
  sim.waitForFinished();
  // Routers 2 to 4 of the first fleet, the ones skipped by the limit, must have no saved image.
  for (const QString& port : ports.mid(2)) {
    EXPECT_FALSE(QFile::exists(m_dir.filePath(port + ".img"))) << "never connected to";
  }
  canaries.waitForFinished();
}

TEST_F(FleetTest, TheJapaneseSummaryLinesUpItsColumnsAsTheTerminalShowsThem) {
  Write("fw.img", TaggedImage(3000));
  QProcess sim;
  const QStringList ports = StartFleetIn(sim, 3, {"ready", "0=nak:query:0x0040"});
  ASSERT_EQ(ports.size(), 3);
  // Router 0 refuses and the limit of one failure skips the other two, so the table holds two
  // different status words. Their widths may differ, which is what puts the column alignment to
  // the test.
  const Result result =
      RunInJapanese("zentrova-cli", {"download", "--hosts", HostsFile(ports), "--parallel", "1",
                                     "--max-failures", "1", "--yes", "fw.img"});
  EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
  // The seconds column ends at the same terminal column in every row.
  sim.kill();
  sim.waitForFinished();
  // Captures a row from its start up to the seconds: address, at least two spaces, the status
  // word, and a number with one decimal. Two spaces or the line's end must follow, so that nothing
  // is cut off inside a column.
  static const QRegularExpression row(
      QStringLiteral("^(127\\.0\\.0\\.1:\\d+  +\\S+ +\\d+\\.\\d)(  |$)"));
  QList<int> ends;
  for (const QString& line : result.out.split(u'\n')) {
    const QRegularExpressionMatch match = row.match(line);
    // Counts terminal columns and not characters. スキップ has 4 characters but takes up 8 columns, so
    // padding by string length would push the seconds out of line.
    if (match.hasMatch()) ends << DisplayWidth(match.captured(1));
  }
  ASSERT_EQ(ends.size(), 3) << result.out.toStdString();
  // All three rows end where the first one does; the size check before it makes sure there is a
  // first one.
  EXPECT_EQ(ends.count(ends.first()), 3) << result.out.toStdString();
  EXPECT_TRUE(result.out.contains(QStringLiteral("スキップ"))) << result.out.toStdString();
}

TEST(RerunReport, OnlyAReportOfTheSameCommandWithItsImageDigestAndUsableRoutersIsRerun) {
  QTemporaryDir dir;
  // 64 characters, the length of a SHA-256 digest in hexadecimal: 32 bytes with two digits each.
  const QString digest(64, u'a');
  // Replaces the same file on every call, so a report has to be read before the next one is
  // written. The QFile closes when the lambda returns, and the text is on disk before the path is
  // used.
  const auto report = [&dir](const QByteArray& text) {
    QFile file(dir.filePath("report.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return file.fileName().toStdString();
  };
  const auto entry = [](const char* host, int port, const char* result) {
    return QJsonObject{{"host", host}, {"port", port}, {"result", result}};
  };
  // Builds a report that is valid apart from what the caller passes in. Taking plain JSON values
  // lets a case put a value of the wrong type into a field.
  const auto document = [&](const QString& command, const QJsonValue& image,
                            const QJsonValue& routers, const QJsonValue& version = 2) {
    return QJsonDocument(QJsonObject{{"format", "zentrova-report"},
                                     {"version", version},
                                     {"command", command},
                                     {"image", image},
                                     {"routers", routers}})
        .toJson();
  };
  const QJsonObject image{{"sha256", digest}};

  // Written as version 1, while other cases use the default 2: both versions have to be readable.
  // One entry of each result is listed, and only the finished one may drop out.
  const auto plan = ReadRerunReport(
      report(document(
          "download", image,
          QJsonArray{entry("10.0.0.1", 2222, "finished"), entry("10.0.0.2", 2300, "failed"),
                     entry("10.0.0.3", 2222, "skipped"), entry("10.0.0.4", 2222, "cancelled")},
          1)),
      "download");
  // The error text is fetched only when the assertion fails. On success the variant holds the
  // plan, and asking it for a string would throw.
  ASSERT_TRUE(std::holds_alternative<RerunPlan>(plan)) << std::get<std::string>(plan);
  const RerunPlan& rerun = std::get<RerunPlan>(plan);
  // The three others keep their order and their own ports, such as 2300 for the second entry. The
  // one left out is still counted in finished.
  EXPECT_EQ(rerun.routers, (std::vector<RouterAddress>{
                               {"10.0.0.2", 2300}, {"10.0.0.3", 2222}, {"10.0.0.4", 2222}}));
  EXPECT_EQ(rerun.finished, 1);
  EXPECT_EQ(rerun.sha256, digest.toLatin1());

  struct Case {
    const char* name;
    QByteArray text;
    const char* problem;
  };
  const Case cases[] = {
      {"not JSON", "routers: 10.0.0.1", "is no zentrova-cli report"},
      {"another command's", document("module", image, QJsonArray{}), "report of a module run"},
      {"a later version", document("download", image, QJsonArray{}, 3), "version 3"},
      {"version 0", document("download", image, QJsonArray{}, 0), "a report of version 0,"},
      {"a version between two", document("download", image, QJsonArray{}, 1.5),
       "report.json: \"version\" must be a whole number"},
      {"a version as text", document("download", image, QJsonArray{}, "2"),
       "report.json: \"version\" must be a whole number"},
      {"no image prepared", document("download", QJsonValue::Null, QJsonArray{}),
       "names no image digest"},
      {"an image that is a number", document("download", 7, QJsonArray{}),
       "\"image\" must be an object or null"},
      {"routers that are an object", document("download", image, QJsonObject{}),
       "\"routers\" must be an array"},
      {"an entry that is no object", document("download", image, QJsonArray{7}),
       "\"routers[0]\" must be an object"},
      {"an entry without its result",
       document("download", image, QJsonArray{QJsonObject{{"host", "10.0.0.1"}, {"port", 1}}}),
       "\"routers[0].result\" must be a string"},
      {"an unknown result",
       document("download", image, QJsonArray{entry("10.0.0.1", 2222, "done")}),
       "\"routers[0].result\" must be finished, failed, cancelled or skipped"},
      {"a port as text",
       document(
           "download", image,
           QJsonArray{QJsonObject{{"host", "10.0.0.1"}, {"port", "2222"}, {"result", "failed"}}}),
       "\"routers[0].port\" must be a whole number"},
      {"a host that is a number",
       document("download", image,
                QJsonArray{QJsonObject{{"host", 10}, {"port", 2222}, {"result", "failed"}}}),
       "\"routers[0].host\" must be a string"},
      {"a host with its port",
       document("download", image, QJsonArray{entry("127.0.0.1:36813", 2222, "failed")}),
       "routers[0]: the host '127.0.0.1:36813' holds a port"},
      {"an IPv6 router", document("download", image, QJsonArray{entry("::1", 2222, "failed")}),
       "routers[0]: '::1:2222' is an IPv6 address"},
      {"a port out of range",
       document("download", image, QJsonArray{entry("10.0.0.1", 70000, "failed")}),
       "routers[0]: no port from 1 to 65535"},
      {"a port between two",
       document("download", image, QJsonArray{entry("10.0.0.1", 0, "failed")}),
       "routers[0]: no port from 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadRerunReport(report(c.text), "download");
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    // Searches for a part of the message, which leaves its remaining wording free to change.
    EXPECT_NE(std::get<std::string>(read).find(c.problem), std::string::npos)
        << std::get<std::string>(read);
  }
}

TEST(RouterList, HostsFileLinesAndTheirFaults) {
  QTemporaryDir dir;
  // Opening with WriteOnly empties an existing file, so the texts do not run together. The path is
  // the same on every call.
  const auto write = [&dir](const QByteArray& text) {
    QFile file(dir.filePath("hosts"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return QFile::encodeName(file.fileName()).toStdString();
  };
  // Covers what a line may hold: a comment alone, spaces or a tab around the address, an empty
  // line, a comment after the address, and the lowest port, 1. Only the first address lacks a port
  // and gets the 2222 passed to the reader.
  const std::string path =
      write("# site A\n  10.0.0.1  \n\nrouter-b:2300 # the back room\n\t10.0.0.3:1\n");
  const auto read = ReadRouterFile(path, 2222);
  ASSERT_TRUE(std::holds_alternative<std::vector<RouterAddress>>(read));
  EXPECT_EQ(std::get<std::vector<RouterAddress>>(read),
            (std::vector<RouterAddress>{{"10.0.0.1", 2222}, {"router-b", 2300}, {"10.0.0.3", 1}}));
  // The longest line a hosts file holds: 1,024 bytes before its LF.
  const QByteArray longest = "10.0.0.1 # " + QByteArray(1024 - 11, 'x');
  ASSERT_EQ(longest.size(), 1024);
  const auto atTheLimit = ReadRouterFile(write(longest + "\n"), 2222);
  ASSERT_TRUE(std::holds_alternative<std::vector<RouterAddress>>(atTheLimit))
      << std::get<std::string>(atTheLimit);
  EXPECT_EQ(std::get<std::vector<RouterAddress>>(atTheLimit).size(), 1u);

  struct Case {
    QByteArray text;
    const char* problem;
  };
  QByteArray huge;
  while (huge.size() <= (16 << 20)) huge += "10.0.0.1\n";
  // Each text begins after the file's path, so ":2:" is the line at fault, while a file without
  // any router has no line to name. The line of 1025 bytes is the nearest neighbour of the longest
  // one accepted above. Control bytes must come back as visible text such as \x1B, or printing the
  // message would send them to the terminal, and a long line is cut with "...". The binary example
  // is given its length of 8 because it contains zero bytes, which would otherwise end the string
  // early.
  const Case faults[] = {
      {QByteArray(2000, 'a') + "\n", ":1: a line longer than 1024 bytes"},
      {"10.0.0.1 # " + QByteArray(1025 - 11, 'x') + "\n", ":1: a line longer than 1024 bytes"},
      {huge, ":1864136: the file goes on past 16 MiB"},
      {"10.0.0.1\n\x1b]0;title\x07:1\n", ":2: '\\x1B]0;title\\x07:1' is no HOST"},
      {QByteArray("\x7f"
                  "ELF\x02\x01\x00\x00",
                  8) +
           QByteArray(60, 'x') + "\n",
       ":1: '\\x7FELF\\x02\\x01\\x00\\x00xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is no HOST"},
      {"10.0.0.1\n10.0.0.2:99999\n", ":2: '10.0.0.2:99999': the port after ':' must be"},
      {"10.0.0.1:0\n", ":1: '10.0.0.1:0': the port"},
      {"10.0.0.1:x\n", ":1: '10.0.0.1:x': the port"},
      {":2222\n", ":1: ':2222' is no HOST"},
      {"# nobody\n\n", " names no router"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.problem);
    const auto result = ReadRouterFile(write(c.text), 2222);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find(c.problem), std::string::npos)
        << std::get<std::string>(result);
  }
  // A file that cannot be opened is reported as an error text like any other fault, not as an
  // empty list.
  EXPECT_TRUE(std::holds_alternative<std::string>(ReadRouterFile(path + ".missing", 2222)));
}

}  // namespace
}  // namespace zentrova::test
