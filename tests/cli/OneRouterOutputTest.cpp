// What zentrova-cli prints for one router, held to the lines recorded in
// tests/data/one-router: a run into one router goes through the same
// engine as a fleet, and prints exactly what it printed before, line for
// line, on both streams. ZENTROVA_RECORD_ONE_ROUTER=1 writes the recordings
// anew (only ever on purpose, from code whose output is known to be right).

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

#include "tests/cli/CliFixture.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

class OneRouterOutputTest : public CliTest {
 protected:
  // The run's streams with what changes from run to run (the simulator's
  // port, the test's folder) replaced by fixed words.
  QString Normalised(const Result& result, const QString& port) const {
    QString text = QStringLiteral("exit %1\n--- out\n%2--- err\n%3")
                       .arg(result.exitCode)
                       .arg(result.out, result.err);
    text.replace(m_dir.path(), QStringLiteral("FOLDER"));
    if (!port.isEmpty())
      text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(port)),
                   QStringLiteral("PORT"));
    return text;
  }

  static QString Recording(const QString& name) {
    return qEnvironmentVariable("ZENTROVA_TEST_DATA") +
           QStringLiteral("/one-router/%1.txt").arg(name);
  }

  // A port where nothing listens.
  static QString ClosedPort() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return QString::number(server.serverPort());
  }
};

TEST_F(OneRouterOutputTest, EveryEndingPrintsTheLinesRecordedForIt) {
  struct Case {
    const char* name;
    const char* scenario;  // nullptr: no router listens
    QStringList options;   // after --host and --port, before the image
    bool module = false;
  };
  const Case cases[] = {
      {"finished", "normal", {"--yes"}},
      {"finished-verbose", "ready", {"--yes", "-v"}},
      {"compressed-srecords", "ready", {"--yes", "--compress", "--base-address", "20000"}},
      {"nak-at-start", "nak:start:0x0040", {"--yes"}},
      {"refused-after-a-retry", nullptr, {"--yes", "--retries", "1"}},
      {"silent", "silent", {"--yes", "--timeout", "1"}},
      {"unknown-status", "bad-status", {"--yes"}},
      {"closed-mid-image", "close-mid-image", {"--yes"}},
      {"cancelled-without-yes", "ready", {}},
      {"module", "module", {"--yes", "--address", "8000"}, true},
  };
  const QByteArray image = TaggedImage(150000);
  Write("fw.img", image);
  Write("FW.MOT", SRecords(TaggedImage(40000), 0x20000));
  Write("module.img", TaggedImage(3000));
  const bool recording = qEnvironmentVariableIsSet("ZENTROVA_RECORD_ONE_ROUTER");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QProcess router;
    const QString port =
        test.scenario != nullptr ? StartRouterIn(router, test.scenario) : ClosedPort();
    const QString file = test.module ? QStringLiteral("module.img")
                         : test.options.contains(QStringLiteral("--base-address"))
                             ? QStringLiteral("FW.MOT")
                             : QStringLiteral("fw.img");
    QStringList arguments{test.module ? "module" : "download", "--host", "127.0.0.1", "--port",
                          port};
    arguments << test.options << file;
    const Result result = Cli(arguments);
    if (router.state() != QProcess::NotRunning) {
      router.kill();
      router.waitForFinished();
    }
    const QString text = Normalised(result, port);
    QFile recorded(Recording(QString::fromLatin1(test.name)));
    if (recording) {
      ASSERT_TRUE(recorded.open(QIODevice::WriteOnly));
      recorded.write(text.toUtf8());
      continue;
    }
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << recorded.fileName().toStdString();
    EXPECT_EQ(text, QString::fromUtf8(recorded.readAll()));
  }
}

// The program itself, as a user runs it: a connection that is refused says
// the program's own words and nothing of the socket layer underneath (no
// "QNativeSocketEngine::read() was called ..."), for one router as for many.
TEST_F(OneRouterOutputTest, ARefusedConnectionPrintsOnlyTheProgramsOwnLines) {
  Write("fw.img", TaggedImage(3000));
  const QString first = ClosedPort();
  const QString second = ClosedPort();
  const QStringList runs[] = {
      {"download", "--host", "127.0.0.1:" + first, "--yes", "fw.img"},
      {"download", "--host", "127.0.0.1:" + first, "--host", "127.0.0.1:" + second, "--yes",
       "fw.img"},
      {"status", "--host", "127.0.0.1:" + first, "--host", "127.0.0.1:" + second},
  };
  static const QRegularExpression kLibraryWarning(QStringLiteral("^Q[A-Za-z]+::"),
                                                  QRegularExpression::MultilineOption);
  for (const QStringList& arguments : runs) {
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    QProcess cli;
    StartCli(cli, arguments);
    const Result result = Finish(cli);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE((result.err + result.out).contains(QStringLiteral("refused the connection")))
        << result.err.toStdString() << result.out.toStdString();
    EXPECT_FALSE(kLibraryWarning.match(result.err).hasMatch()) << result.err.toStdString();
  }
}

}  // namespace
}  // namespace zentrova::test
