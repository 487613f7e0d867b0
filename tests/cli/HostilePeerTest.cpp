// Peers that do not behave like a router: junk, a flood after the finish, a
// reply one byte a second, a valid frame followed by a megabyte. The tool
// ends each transfer once, with one box and one cause, and is not carried
// off by what the peer keeps sending. The real programs, one router and a
// fleet of four.

#include <QProcess>

#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

struct HostilePeer {
  const char* scenario;
  int exitCode;
  const char* box;  // the one box each router's transfer ends with
};
const HostilePeer kPeers[] = {
    {"junk", 1, "127:IDS_ERROR_CMD_CODE"},
    {"huge-reply", 1, "127:IDS_ERROR_CMD_CODE"},
    {"trickle", 1, "128:IDS_ERROR_TOOMANY"},
    {"flood-after-finish", 0, "Download finished"},
};

class HostilePeerTest : public CliTest {
 protected:
  // The simulator program playing `count` routers of `scenario`; their ports.
  QStringList StartPeers(QProcess& sim, int count, const QString& scenario) {
    const QStringList ports = StartFleetProgram(sim, count, {"--scenario", scenario}, m_dir.path());
    EXPECT_EQ(ports.size(), count);
    return ports;
  }

  // Runs the zentrova-cli program against the routers; a program that does
  // not end within the limit fails the test (Finish kills it).
  Result Download(const QStringList& ports) {
    QStringList arguments{"download", "--yes", "--timeout", "10"};
    for (const QString& port : ports)
      arguments << "--host"
                << "127.0.0.1:" + port;
    arguments << "fw.img";
    QProcess cli;
    StartCli(cli, arguments);
    return Finish(cli, 60000);
  }
};

TEST_F(HostilePeerTest, EachTransferEndsOnceWithOneBoxAndOneCause) {
  Write("fw.img", TaggedImage(70000));
  for (const HostilePeer& peer : kPeers) {
    for (const int routers : {1, 4}) {
      SCOPED_TRACE(std::string(peer.scenario) + ", routers: " + std::to_string(routers));
      QProcess sim;
      const QStringList ports = StartPeers(sim, routers, QString::fromLatin1(peer.scenario));
      ASSERT_EQ(ports.size(), routers);
      const Result result = Download(ports);
      sim.kill();
      sim.waitForFinished();

      EXPECT_EQ(result.exitCode, peer.exitCode) << result.err.toStdString();
      const QString everything = result.out + result.err;
      EXPECT_EQ(everything.count(QString::fromLatin1(peer.box)),
                // A finish is both a box and a log line.
                routers * (peer.exitCode == 0 ? 2 : 1))
          << everything.toStdString();
      EXPECT_EQ(result.err.count(QStringLiteral("cause: ")), peer.exitCode == 0 ? 0 : routers)
          << result.err.toStdString();
    }
  }
}

}  // namespace
}  // namespace zentrova::test
