// Every Start ends in exactly one report, whatever the ending and in both
// waiting modes: how it ended, whether a transfer ran (the query went out),
// and how much of the image the router acknowledged. The starter reads these
// from the report alone.

#include <QTcpServer>

#include "sim/RouterSimulator.h"
#include "tests/transfer/TransferFixture.h"

namespace zentrova::test {
namespace {

// A port that was free a moment ago: it refuses connections now.
quint16 RefusingPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  return probe.serverPort();
}

class TransferReportTest : public TransferTest {
 protected:
  // A simulator in this process on an ephemeral port.
  quint16 Route(const char* scenario) {
    const auto parsed = SimScenario::Parse(QString::fromLatin1(scenario));
    EXPECT_TRUE(parsed.has_value()) << scenario;
    m_router = std::make_unique<RouterSimulator>(parsed.value_or(SimScenario{}));
    EXPECT_TRUE(m_router->Listen(QHostAddress::LocalHost, 0));
    return m_router->Port();
  }

  std::unique_ptr<RouterSimulator> m_router;
};

struct ReportCase {
  const char* name;
  const char* scenario;  // null: nobody listens on the port
  // OK at "Permanent write! Continue?"; otherwise no answer is queued, and a
  // question asked (the confirmation, "Retry?") is answered Cancel or No.
  bool confirm;
  Ending ending;
  bool started;
  std::uint64_t acknowledged;
};

TEST_F(TransferReportTest, EveryEndingIsReportedOnceWithWhetherItRanAndWhatWasAcknowledged) {
  constexpr qint64 kImageSize = 200000;  // three full batches and a short one
  const ReportCase kCases[] = {
      {"finished", "normal", true, Ending::Finished, true, kImageSize},
      {"finished after two switches", "switch-twice", true, Ending::Finished, true, kImageSize},
      {"cancelled at the confirmation", "ready", false, Ending::Cancelled, true, 0},
      {"refused at the query", "nak:query:0x8040", false, Ending::Nak, true, 0},
      {"refused at the start", "nak:start:0x0020", true, Ending::Nak, true, 0},
      {"refused after the first batch", "nak:batch1:0x0040", true, Ending::Nak, true, 0},
      {"refused after the third batch", "nak:batch3:0x0001", true, Ending::Nak, true, 2 * 65536},
      {"the router closes in the middle of the image", "close-mid-image", true,
       Ending::RouterClosed, true, 65536},
      {"a short reply to the query", "short", false, Ending::ShortReply, true, 0},
      {"the connection is refused", nullptr, false, Ending::ConnectFailed, false, 0},
  };
  const QByteArray image = PatternImage(kImageSize);
  for (const Waiting waiting : {Waiting::Blocking, Waiting::InEventLoop}) {
    const bool inEventLoop = waiting == Waiting::InEventLoop;
    UseSettings({.waiting = waiting, .reconnectPauseMs = 10});
    for (const ReportCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (inEventLoop ? ", in the event loop" : ", blocking"));
      // As the window hands it (the file) and as a fleet does (in memory).
      if (inEventLoop) {
        HandOffInMemory(image);
      } else {
        HandOff(image);
      }
      const quint16 port = c.scenario != nullptr ? Route(c.scenario) : RefusingPort();
      if (c.confirm) m_op.QueueAnswer(true);
      m_endings = 0;
      m_report = TransferReport{MakeOutcome(Ending::Stopped), !c.started, 1};  // none of it true
      Start(port);
      if (inEventLoop) {
        EXPECT_EQ(m_endings, 0) << "every wait is an event: nothing ends inside Start";
      } else if (c.scenario == nullptr) {
        EXPECT_EQ(m_endings, 1) << "a connection that cannot be made ends inside Start";
      }
      ASSERT_TRUE(WaitForEnd());
      SpinFor(50);  // a second report would come by now
      EXPECT_EQ(m_endings, 1);
      EXPECT_EQ(m_report.outcome.ending, c.ending);
      EXPECT_EQ(m_report.started, c.started);
      EXPECT_EQ(m_report.bytesAcknowledged, c.acknowledged);
      EXPECT_TRUE(m_op.DownloadEnabled()) << "every ending gives the Download button back";
      ExpectEndedState();
    }
  }
}

TEST_F(TransferReportTest, ARefusedConnectionShowsItsBoxThenGivesTheButtonBackInEitherMode) {
  for (const Waiting waiting : {Waiting::Blocking, Waiting::InEventLoop}) {
    SCOPED_TRACE(waiting == Waiting::Blocking ? "blocking" : "in the event loop");
    UseSettings({.waiting = waiting});
    HandOff(PatternImage(10), true, QStringLiteral("8000"));
    m_endings = 0;
    Start(RefusingPort());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_op.Calls(), (QStringList{"yes-no: Retry?", "warning: Connect error", "enable: 1"}));
    EXPECT_EQ(m_report.outcome.error, ECONNREFUSED) << "the cause the box's details explain";
    EXPECT_FALSE(m_transfer->IsUserModule());
    ExpectEndedState();
  }
}

TEST_F(TransferReportTest, ClosingWhileTheConnectionIsBeingMadeEndsTheStartOnce) {
  // In the event loop the connection is an event: closed before it comes,
  // no transfer ran, and the attempt's own result no longer counts.
  UseSettings({.waiting = Waiting::InEventLoop});
  Route("ready");
  HandOffInMemory(PatternImage(10));
  m_op.QueueAnswer(true);
  Start(m_router->Port());
  ASSERT_EQ(m_endings, 0);
  m_transfer->CloseConnection();
  EXPECT_EQ(m_endings, 1);
  EXPECT_EQ(m_report.outcome.ending, Ending::Closed);
  EXPECT_FALSE(m_report.started);
  SpinFor(200);  // the connection, had the attempt been kept, would be made by now
  EXPECT_EQ(m_endings, 1);
  EXPECT_TRUE(m_router->CommandFrames().isEmpty());
  EXPECT_EQ(m_op.Calls(), QStringList{"enable: 1"});
  ExpectEndedState();
}

}  // namespace
}  // namespace zentrova::test
