// Files a user hands the programs that are not what they should be: a
// capture, a report or a hosts file that is a FIFO, a device, too large, or
// holds values out of range. Each is refused at once with its reason; none
// blocks a program or takes its memory. The programs run as processes, each
// wait bounded, so that a program that would hang fails the test instead.

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QTcpSocket>

#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

class HostileInputTest : public CliTest {
 protected:
  // A file of the kind named: "fifo" (no writer), "device" (/dev/zero, an
  // endless read), "huge" (a sparse file past every bound), or a regular
  // file holding `text`. Gives its path.
  QString Hostile(const QString& name, const char* kind, const QByteArray& text = {}) {
    const QString path = m_dir.filePath(name);
    if (qstrcmp(kind, "fifo") == 0) {
      EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (qstrcmp(kind, "device") == 0) {
      return QStringLiteral("/dev/zero");
    } else if (qstrcmp(kind, "huge") == 0) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      EXPECT_TRUE(file.resize(qint64{300} << 20));
    } else {
      Write(name, text);
    }
    return path;
  }

  // Runs `program ARGUMENTS` in the folder, for at most five seconds.
  Result Run(const char* program, const QStringList& arguments) {
    QProcess process;
    StartProgram(process, program, arguments, m_dir.path());
    return Finish(process, 5000);
  }
};

// The smallest capture of one router that a replay plays, with `events`
// of its one connection.
QByteArray CaptureOf(const QByteArray& events, const QByteArray& version = "2") {
  return R"({"format": "zentrova-capture", "version": )" + version +
         R"(, "routers": [{"router": "10.0.0.1:2222", "connections": [{"events": [)" + events +
         R"(], "end": {"by": "tool", "time": 0}}]}]})";
}

TEST_F(HostileInputTest, TheSimulatorRefusesAHostileCaptureAtOnceWithItsReason) {
  const QByteArray query = R"({"time": 0, "sent": "51 21 00 00 00 00 00 00"})";
  const struct {
    const char* name;
    const char* kind;
    QByteArray text;
    QStringList more;  // options after --replay FILE
    const char* message;
  } cases[] = {
      {"an endless device", "device", {}, {}, "not a regular file"},
      {"a FIFO without a writer", "fifo", {}, {}, "not a regular file"},
      {"a file past 64 MiB", "huge", {}, {}, "larger than 64 MiB, which no capture is"},
      {"a time past 30 days",
       "text",
       CaptureOf(query + R"(, {"time": 2600000, "received": "52 03 00 00 00 00 00 00"})"),
       {},
       "event 2: a time of 2600000 s, where a capture holds times from 0 to 2592000 s"},
      {"a negative time",
       "text",
       CaptureOf(R"({"time": -1, "sent": "51"})"),
       {},
       "event 1: a time of -1 s"},
      {"a time as text",
       "text",
       CaptureOf(R"({"time": "0", "sent": "51"})"),
       {},
       "event 1: no time"},
      {"a batch length that is no count",
       "text",
       CaptureOf(R"({"time": 0, "batch": -8446744073709551616, "sha256": ")" + QByteArray(64, 'a') +
                 "\"}"),
       {},
       "event 1: a batch length that is no count from 1 to 65536 bytes"},
      {"a batch past the batch size",
       "text",
       CaptureOf(R"({"time": 0, "batch": 65537, "sha256": ")" + QByteArray(64, 'a') + "\"}"),
       {},
       "event 1: a batch length that is no count"},
      {"a batch without its digest",
       "text",
       CaptureOf(R"({"time": 0, "batch": 3})"),
       {},
       "event 1: a batch without its SHA-256"},
      {"a version as text",
       "text",
       CaptureOf(query, "\"2\""),
       {},
       "a capture of version \"2\", which this program does not read (it reads 1 to 2)"},
      {"a version between two", "text", CaptureOf(query, "1.5"), {}, "a capture of version 1.5"},
      {"routers that are an object",
       "text",
       R"({"format": "zentrova-capture", "version": 2, "routers": {}})",
       {},
       "a capture without its routers"},
      {"an end by nobody",
       "text",
       R"({"format": "zentrova-capture", "version": 2, "routers": [{"router": "r", )"
       R"("connections": [{"events": [], "end": {"by": "x", "time": 0}}]}]})",
       {},
       "connection 1: an end that is not by the router or by the tool"},
      {"a control character in a string",
       "text",
       CaptureOf("{\"time\": 0, \"sent\": \"51\x01\"}"),
       {},
       "not a zentrova capture (written by --record)"},
      {"a string that is no UTF-8",
       "text",
       CaptureOf("{\"time\": 0, \"sent\": \"51\xff\"}"),
       {},
       "not a zentrova capture (written by --record)"},
      {"a speed past its range",
       "text",
       CaptureOf(query),
       {"--replay-speed", "1e308"},
       "--replay-speed needs a number from 0.001 to 1000000"},
      {"a speed just past its range",
       "text",
       CaptureOf(query),
       {"--replay-speed", "1000001"},
       "--replay-speed needs a number from 0.001 to 1000000"},
      {"a speed below its range",
       "text",
       CaptureOf(query),
       {"--replay-speed", "0.0001"},
       "--replay-speed needs a number from 0.001 to 1000000"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString capture = Hostile(QStringLiteral("capture%1").arg(++n), c.kind, c.text);
    const Result sim = Run("zentrova-router-sim",
                           QStringList{"--listen", "127.0.0.1:0", "--replay", capture} + c.more);
    EXPECT_EQ(sim.exitCode, 2);
    EXPECT_TRUE(sim.err.contains(QString::fromUtf8(c.message))) << sim.err.toStdString();
    EXPECT_EQ(sim.err.count(u'\n'), c.more.isEmpty() ? 1 : 2) << sim.err.toStdString();
  }
}

TEST_F(HostileInputTest, ASilenceLongerThanATimerHoldsIsWaitedFor) {
  // 2,200,000 s are more milliseconds than an int holds: the replay waits
  // for them (a day at a time) rather than replying at once or never.
  Write("silent.json", CaptureOf(R"({"time": 0, "sent": "51 21 00 00 00 00 00 00"}, )"
                                 R"({"time": 2200000, "received": "52 05 01 00 00 00 00 00"})"));
  QProcess sim;
  const quint16 port =
      StartRouterProgram(sim, {"--replay", m_dir.filePath("silent.json")}, m_dir.path());
  ASSERT_NE(port, 0);
  QTcpSocket tool;
  tool.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(tool.waitForConnected(5000));
  tool.write(QByteArray::fromHex("5121000000000000"));
  ASSERT_TRUE(tool.waitForBytesWritten(5000));
  EXPECT_FALSE(tool.waitForReadyRead(1500)) << "replied before the recorded silence";
  EXPECT_EQ(sim.state(), QProcess::Running);
  sim.kill();
  const Result ended = Finish(sim, 5000);
  EXPECT_EQ(ended.err, QString()) << "the simulator said something: " << ended.err.toStdString();
  EXPECT_TRUE(ended.out.contains(QStringLiteral("the frame 51 21 00 00 00 00 00 00 as recorded")))
      << ended.out.toStdString();
}

TEST_F(HostileInputTest, AHostsFileOrAReportThatIsNoRegularFileOrBreaksItsSchemaIsRefusedAtOnce) {
  Write("fw.img", TaggedImage(3000));
  const QByteArray sha256 =
      QCryptographicHash::hash(TaggedImage(3000), QCryptographicHash::Sha256).toHex();
  const QByteArray report = R"({"format": "zentrova-report", "command": "download", "image": )"
                            R"({"sha256": ")" +
                            sha256 + R"("}, )";
  const struct {
    const char* name;
    const char* option;
    const char* kind;
    QByteArray text;
    const char* message;
  } cases[] = {
      {"a hosts FIFO without a writer", "--hosts", "fifo", {}, "is not a regular file"},
      {"an endless hosts device", "--hosts", "device", {}, "/dev/zero is not a regular file"},
      {"a report FIFO without a writer", "--rerun", "fifo", {}, "is not a regular file"},
      {"a report past 64 MiB", "--rerun", "huge", {}, "is larger than 64 MiB, which no report is"},
      {"a report whose routers are an object", "--rerun", "text",
       report + R"("version": 2, "routers": {}})", "\"routers\" must be an array"},
      {"a report of version 1.5", "--rerun", "text", report + R"("version": 1.5, "routers": []})",
       "\"version\" must be a whole number"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Hostile(QStringLiteral("file%1").arg(++n), c.kind, c.text);
    const Result cli = Run("zentrova-cli", {"download", c.option, file, "--yes", "fw.img"});
    EXPECT_EQ(cli.exitCode, 2);
    EXPECT_TRUE(cli.err.contains(QString::fromUtf8(c.message))) << cli.err.toStdString();
  }
}

}  // namespace
}  // namespace zentrova::test
