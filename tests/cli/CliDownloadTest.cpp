// zentrova-cli download and module as a user runs them: the built programs,
// a real simulator process on loopback, real files.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include "tests/cli/CliFixture.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using CliDownloadTest = CliTest;

TEST_F(CliDownloadTest, BinaryImageIsFlashedWithTheWindowsLogLines) {
  // 150000 bytes are two full batches of 65536 and 18928 more. That gives two "64K bytes sent"
  // lines and none for the remainder, and a total of 146.5 KB, which is shown as 147.
  const QByteArray image = TaggedImage(150000);
  const QString path = Write("fw.img", image);
  const QString port = StartRouter("normal");
  const Result result = Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  // The output is compared whole, so the order of the lines, the blank before a line's end and the
  // absence of other lines all count. The address appears twice because the tool connects again
  // after "Download mode...".
  EXPECT_EQ(result.out, QStringLiteral("Downloading %1 \n"
                                       "Firmware version 3.0.1 .\n"
                                       "127.0.0.1 Connecting...\n"
                                       "Download mode...\n"
                                       "127.0.0.1 Connecting...\n"
                                       "Download start\n"
                                       "64K bytes sent\n"
                                       "64K bytes sent\n"
                                       "147KBytes downloaded\n"
                                       "Download finished\n")
                            .arg(path));
  // The simulator has to end before received.img is read, or the file might not be complete yet.
  EXPECT_EQ(Finish(m_router, 10000).exitCode, 0);
  EXPECT_EQ(Read("received.img"), image);
}

TEST_F(CliDownloadTest, CompressedSRecordImageSendsInterImg) {
  const QByteArray image = TaggedImage(40000);
  QByteArray text;
  // 40000 bytes in pieces of 32 make 1250 records with nothing left over.
  for (int offset = 0; offset < image.size(); offset += 32) {
    const QByteArray piece = image.mid(offset, 32);
    // The records are of type 3, whose addresses have four bytes; the two bytes of type 1 cannot
    // hold 0x20000. The first record's address is the one given below as --base-address 20000,
    // which is read as hexadecimal, so the image starts at offset 0 of the converted file.
    text += QByteArray::fromStdString(zentrova::test::DataRecordLine(
                3, 0x20000u + static_cast<unsigned>(offset),
                std::vector<std::uint8_t>(piece.begin(), piece.end()))) +
            "\n";
  }
  const QString path = Write("FW.MOT", text);
  const QString port = StartRouter("ready");
  const Result result = Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes",
                             "--compress", "--base-address", "20000", path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_TRUE(result.out.startsWith(
      QStringLiteral("Normal mode - compression active\nDownloading Inter.img \n")));
  // The converted file takes the name of FW.MOT in lower case with another extension. It must
  // equal the image the records were cut from, before any compression.
  EXPECT_EQ(Read("fw.img"), image);
  Finish(m_router, 10000);
  // The router is sent the compressed Inter.img and not fw.img, so the two comparisons together
  // cover both steps, conversion and compression.
  EXPECT_EQ(Read("received.img"), Read("Inter.img"));
  EXPECT_TRUE(Read("Inter.img").endsWith("VUXO"));

  // What a dry run would send, as one Japanese sentence with the version after it.
  const Result dry = RunInJapanese(
      "zentrova-cli", {"download", "--dry-run", "--compress", "--base-address", "20000", path});
  EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  EXPECT_TRUE(dry.out.contains(
      QStringLiteral("バイト (圧縮済みで検証済み)、ファームウェアのバージョンは 3.0.1 です。\n")))
      << dry.out.toStdString();
}

TEST_F(CliDownloadTest, EndingsGiveTheirExitStatusAndExplainTheCause) {
  struct Case {
    const char* name;
    const char* scenario;  // nullptr: no router at all
    QStringList extra;
    int exitCode;
    // Each of these texts must occur in the error output, in any order.
    QStringList errContains;
    // The last line of standard output, which shows how far the run got. An empty string demands
    // that nothing was printed there.
    const char* lastOut;
  };
  // The first case leaves out --yes on purpose. The tool has no terminal to ask on, so it must
  // refuse with status 2, the status of wrong usage, while a run that was started and failed gives
  // 1.
  const Case cases[] = {
      {"no terminal, no --yes: refused before the router is touched",
       "ready",
       {},
       2,
       {"nothing can answer \"Permanent write! Continue?\"", "give --yes"},
       ""},
      {"invalid firmware NAK",
       "nak:start:0x0040",
       {"--yes"},
       1,
       {"Invalid firmware", "NAK code 0x0040"},
       "Download start"},
      {"silent router times out",
       "silent",
       {"--yes", "--timeout", "1"},
       1,
       {"1 second"},
       "127.0.0.1 Connecting..."},
      {"refused connection, one retry",
       nullptr,
       {"--yes", "--retries", "1"},
       1,
       {"Retry? Yes (--retries)", "Retry? No", "Connect error", "cause: "},
       "Firmware version 3.0.1 ."},
  };
  const QString image = Write("fw.img", TaggedImage(3000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString port = QStringLiteral("1");  // nothing listens on port 1
    if (c.scenario) port = StartRouter(QString::fromLatin1(c.scenario));
    // The image comes last, after the options of the case.
    const Result result = Cli(QStringList{"download", "--host", "127.0.0.1", "--port", port} +
                              c.extra + QStringList{image});
    EXPECT_EQ(result.exitCode, c.exitCode);
    for (const QString& text : c.errContains) {
      EXPECT_TRUE(result.err.contains(text)) << result.err.toStdString();
    }
    // This tests the first character: "" selects the stricter branch below, not a skipped check.
    if (*c.lastOut) {
      EXPECT_TRUE(result.out.endsWith(QString::fromLatin1(c.lastOut) + u'\n'))
          << result.out.toStdString();
    } else {
      EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
      // Proves that the router was left alone. The conditions are tried in order: the simulator is
      // not running, or it prints nothing within 300 ms, or what it printed does not speak of a
      // connection. Only the last one reads its output.
      EXPECT_TRUE(m_router.state() == QProcess::NotRunning || !m_router.waitForReadyRead(300) ||
                  !m_router.readAll().contains("connection from"))
          << "a connection was made";
    }
    // Stops this case's simulator, as the next case may start another through the same m_router.
    TearDown();
  }
}

TEST_F(CliDownloadTest, StopsAndWrongUsage) {
  struct Case {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* errContains;
  };
  const QString image = Write("fw.img", TaggedImage(3000));
  // Status 2 is for a command line that cannot be understood and 1 for one that is understood but
  // cannot be carried out. So "--port abc" gives 2 while "--port 0", a number but no usable port,
  // gives 1. The host "h" need not exist, because each of these runs has to stop before it
  // connects.
  const Case cases[] = {
      {"missing image file",
       {"download", "--host", "127.0.0.1", "--yes", m_dir.filePath("no.img")},
       1,
       "File not found"},
      {"image without tag",
       {"download", "--host", "h", "--yes", Write("x.img", "plain")},
       1,
       "Error in file format"},
      {"port 0", {"download", "--host", "h", "--port", "0", "--yes", image}, 1, "Bad port number"},
      {"no image", {"download", "--host", "h"}, 2, "IMAGE"},
      {"port not a number",
       {"download", "--host", "h", "--port", "abc", image},
       2,
       "--port: Please enter a positive integer."},
      {"no host", {"download", image}, 2, "--host HOST is needed"},
      {"unknown option", {"download", "--host", "h", "--fast", image}, 2, "--fast"},
      {"module without module",
       {"module", "--host", "h", "--address", "8000", "--yes"},
       1,
       "no user module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.errContains)))
        << result.err.toStdString();
  }
}

TEST_F(CliDownloadTest, DryRunTellsWhatWouldBeSent) {
  // No simulator is started and no host is given, so a dry run that tried to reach a router would
  // fail here.
  const QString path = Write("fw.img", TaggedImage(3000));
  const Result result = Cli({"download", "--dry-run", "--report", "dry.json", path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_TRUE(result.out.contains(
      QStringLiteral("Would send %1: 3000 bytes, Firmware version 3.0.1 .").arg(path)))
      << result.out.toStdString();
  // The report of what would have been sent: the image, no router.
  const QJsonObject report = QJsonDocument::fromJson(Read("dry.json")).object();
  EXPECT_TRUE(report["dryRun"].toBool());
  EXPECT_EQ(report["image"].toObject()["length"].toInt(), 3000);
  // SHA-256 has 32 bytes, which are 64 hex digits.
  EXPECT_EQ(report["image"].toObject()["sha256"].toString().size(), 64);
  EXPECT_TRUE(report["routers"].toArray().isEmpty());
  // And what an audit needs.
  EXPECT_EQ(report["tool"].toString(), QStringLiteral("zentrova-cli " ZENTROVA_VERSION));
  EXPECT_EQ(report["host"].toString(), QSysInfo::machineHostName());
  // The time is written in UTC with a closing Z, so it can be compared with the current UTC time
  // whatever the zone of the machine. The 60 seconds leave room for a slow run.
  const QDateTime started = QDateTime::fromString(report["started"].toString(), Qt::ISODateWithMs);
  EXPECT_TRUE(report["started"].toString().endsWith(u'Z')) << "UTC";
  EXPECT_LE(qAbs(started.secsTo(QDateTime::currentDateTimeUtc())), 60);

  // The digest is checked as the real run checks it.
  const QString digest = report["image"].toObject()["sha256"].toString();
  EXPECT_EQ(Cli({"download", "--dry-run", "--sha256", digest, path}).exitCode, 0);
  // A digest of the right length that is not the image's. The run must stop before it says what it
  // would send, and the error must name the digest the file really has, so the operator can
  // compare the two.
  const Result other =
      Cli({"download", "--dry-run", "--sha256", QString(64, u'0'), "--report", "other.json", path});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_FALSE(other.out.contains(QStringLiteral("Would send"))) << other.out.toStdString();
  EXPECT_TRUE(other.err.contains(digest)) << other.err.toStdString();
  // A dry run that stopped is still a dry run's report: no router was touched.
  EXPECT_TRUE(QJsonDocument::fromJson(Read("other.json")).object()["dryRun"].toBool());

  // With --json standard output is JSON lines alone: the summary tells it.
  const Result json = Cli({"download", "--dry-run", "--json", path});
  EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
  // The "Would send" sentence must be gone from standard output, since a reader that parses each
  // line as JSON would fail on it. The ASSERT guards lines[0] below.
  ASSERT_EQ(lines.size(), 1) << json.out.toStdString();
  const QJsonObject summary = QJsonDocument::fromJson(lines[0].toUtf8()).object();
  EXPECT_EQ(summary["event"].toString(), "summary");
  EXPECT_TRUE(summary["dryRun"].toBool());
  EXPECT_EQ(summary["image"].toObject()["length"].toInt(), 3000);
}

TEST_F(CliDownloadTest, ModuleIsWrittenIntoTheSpecialSector) {
  const QByteArray module = TaggedImage(5000);
  const QString path = Write("m.bin", module);
  const QString port = StartRouter("module");
  // The address is hexadecimal, as in the module's other tests, and a raw binary has none of its
  // own, so --address alone decides where the module goes.
  const Result result =
      Cli({"module", "--host", "127.0.0.1", "--port", port, "--address", "8000", "--yes", path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_TRUE(result.out.contains(QStringLiteral("Specifying special sector for user module\n")));
  EXPECT_EQ(Finish(m_router, 10000).exitCode, 0);
  // The module arrives byte for byte, neither converted nor compressed.
  EXPECT_EQ(Read("received.img"), module);
}

}  // namespace
}  // namespace zentrova::test

namespace zentrova::test {
namespace {

TEST_F(CliDownloadTest, AControlCharacterInANameIsShownEscapedAndSplitsNoLine) {
  // The name holds a line feed, which would split the log line in two, and an escape character,
  // which could start a control sequence in the operator's terminal.
  const QString path = Write(QStringLiteral("fw\nnew\x1b.img"), TaggedImage(3000));
  const Result result = Cli({"download", "--dry-run", path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  // Each control character is shown as \x and two upper-case hex digits: the line feed as \x0A and
  // the escape as \x1B.
  const QString shown = m_dir.filePath(QStringLiteral("fw\\x0Anew\\x1B.img"));
  // The output is split into lines and one of them must match in full, with its closing blank. A
  // line feed printed as it is would leave two shorter lines and no match.
  EXPECT_TRUE(result.out.split(u'\n').contains(QStringLiteral("Downloading %1 ").arg(shown)))
      << result.out.toStdString();
  EXPECT_FALSE((result.out + result.err).contains(QChar(0x1b)));
}

}  // namespace
}  // namespace zentrova::test
