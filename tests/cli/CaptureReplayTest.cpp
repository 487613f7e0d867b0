// A router's behaviour brought home: zentrova-cli --record captures the
// exchange with a simulated router, zentrova-router-sim --replay plays the
// capture, and the tool meets the same router again: the same ending, the
// same lines, the same frames.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "sim/CaptureReader.h"
#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

// What a capture says happened, without its times: each connection's
// frames, replies and batches, and who closed it.
QStringList Exchange(const QByteArray& json) {
  QStringList lines;
  const auto capture = CaptureFromJson(json);
  if (const auto* problem = std::get_if<std::string>(&capture)) {
    return {QString::fromStdString(*problem)};
  }
  for (const CaptureRouter& router : std::get<Capture>(capture).routers) {
    for (const CaptureConnection& connection : router.connections) {
      lines << QStringLiteral("connection");
      for (const CaptureEvent& event : connection.events) {
        lines << (event.kind == CaptureEvent::Kind::Batch
                      ? QStringLiteral("batch %1 %2").arg(event.length).arg(event.sha256)
                      : QStringLiteral("%1 %2")
                            .arg(event.kind == CaptureEvent::Kind::Sent ? "sent" : "received")
                            .arg(QString::fromLatin1(event.bytes.toHex())));
      }
      lines << (connection.end == CaptureConnection::End::Router ? QStringLiteral("router closed")
                                                                 : QStringLiteral("tool closed"));
    }
  }
  return lines;
}

class CaptureReplayTest : public CliTest {
 protected:
  // Starts the simulator replaying `capture`; gives its port.
  QString StartReplay(QProcess& replay, const QString& capture) {
    const quint16 port = StartRouterProgram(
        replay, {"--replay", m_dir.filePath(capture), "--replay-speed", "4"}, m_dir.path());
    EXPECT_NE(port, 0);
    return QString::number(port);
  }

  Result Download(const QString& port, const QString& image, const QString& capture) {
    return Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "--timeout", "1",
                "--record", capture, image});
  }
};

class EveryScenario : public CaptureReplayTest, public testing::WithParamInterface<const char*> {};

TEST_P(EveryScenario, ARecordedRouterReplaysWithTheSameEndingLinesAndFrames) {
  Write("fw.img", TaggedImage(150000));
  const Result recorded = Download(StartRouter(GetParam()), "fw.img", "field.json");
  Finish(m_router, 10000);
  ASSERT_TRUE(QFile::exists(m_dir.filePath("field.json"))) << recorded.err.toStdString();

  QProcess replay;
  const Result replayed = Download(StartReplay(replay, "field.json"), "fw.img", "desk.json");
  const Result player = Finish(replay, 10000);
  EXPECT_EQ(player.exitCode, 0) << player.out.toStdString();
  EXPECT_TRUE(player.out.contains(QStringLiteral("the tool followed the recording")));
  EXPECT_EQ(replayed.exitCode, recorded.exitCode);
  EXPECT_EQ(replayed.out, recorded.out);
  EXPECT_EQ(replayed.err, recorded.err);
  EXPECT_EQ(Exchange(Read("desk.json")), Exchange(Read("field.json")));
  EXPECT_GT(Exchange(Read("field.json")).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EveryScenario,
                         testing::Values("normal", "ready", "switch-twice", "nak:batch2:0x0040",
                                         "short", "bad-status", "silent-after-switch",
                                         "close-mid-image"),
                         [](const testing::TestParamInfo<const char*>& scenario) {
                           std::string name = scenario.param;
                           for (char& c : name) {
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });

TEST_F(CaptureReplayTest, AnotherImageLeavesTheRecordingAndTheReplaySaysWhere) {
  const QByteArray image = TaggedImage(150000);
  Write("fw.img", image);
  Download(StartRouter("ready"), "fw.img", "field.json");
  Finish(m_router, 10000);

  // No byte of the image is in the capture: only its length and digests.
  const QByteArray capture = Read("field.json");
  const QByteArray piece = image.mid(4096, 16);
  EXPECT_FALSE(capture.contains(piece));
  EXPECT_FALSE(capture.toUpper().contains(piece.toHex(' ').toUpper()));
  EXPECT_FALSE(capture.toUpper().contains(piece.toHex().toUpper()));
  EXPECT_LT(capture.size(), 8192);

  const struct {
    const char* name;
    QByteArray image;
    const char* where;
  } cases[] = {
      {"another length", TaggedImage(150001), "event 3: the tool sent the frame 51 22"},
      {"the same length", TaggedImage(150000, {}, 1), "the tool sent another image batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("other.img", c.image);
    QProcess replay;
    const Result run = Download(StartReplay(replay, "field.json"), "other.img", "desk.json");
    const Result player = Finish(replay, 10000);
    EXPECT_EQ(player.exitCode, 1);
    EXPECT_TRUE(player.out.contains(QStringLiteral("the tool left the recording: connection 1, ")))
        << player.out.toStdString();
    EXPECT_TRUE(player.out.contains(QString::fromUtf8(c.where))) << player.out.toStdString();
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST_F(CaptureReplayTest, ACaptureThatCannotBeReadIsRefusedWithItsReason) {
  Write("broken.json", "{\"format\": \"zentrova-capture\", \"version\": 7}");
  QProcess replay;
  StartProgram(replay, "zentrova-router-sim", {"--replay", m_dir.filePath("broken.json")});
  const Result player = Finish(replay, 5000);
  EXPECT_EQ(player.exitCode, 2);
  EXPECT_TRUE(player.err.contains(QStringLiteral("a capture of version 7")))
      << player.err.toStdString();
}

}  // namespace
}  // namespace zentrova::test
