// Transfers that wait in the event loop, as the transfers of a fleet share
// one thread: none holds another up, and a connection that cannot be made
// ends its transfer with the reason.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <optional>
#include <vector>

#include "sim/RouterSimulator.h"
#include "tests/transfer/TransferFixture.h"
#include "transfer/PrivateImage.h"

namespace zentrova::test {
namespace {

// An operator whose pause really holds the thread, as the command line's does.
class PausingOperator : public ScriptedOperator {
 public:
  void Pause(int milliseconds) override {
    ScriptedOperator::Pause(milliseconds);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
  }
};

class SharedLoopTest : public TransferTest {
 protected:
  SharedLoopTest() { UseSettings({.waiting = Waiting::InEventLoop}); }
};

TEST_F(SharedLoopTest, ARouterRestartingHoldsNoOtherTransferUp) {
  // A waits out the restart of a router that needs the switch; meanwhile B
  // writes its whole image into a router that is ready.
  RouterSimulator restarting(*SimScenario::Parse(QStringLiteral("normal")));
  RouterSimulator ready(*SimScenario::Parse(QStringLiteral("ready")));
  ASSERT_TRUE(restarting.Listen(QHostAddress::LocalHost, 0));
  ASSERT_TRUE(ready.Listen(QHostAddress::LocalHost, 0));

  PausingOperator aOperator;
  CTransfer a(aOperator, {.waiting = Waiting::InEventLoop, .reconnectPauseMs = 1000});
  aOperator.QueueAnswer(true);
  QStringList order;
  QObject::connect(&a, &CTransfer::transferEnded, [&order] { order << "A ended"; });
  QObject::connect(m_transfer.get(), &CTransfer::transferEnded, [&order] { order << "B ended"; });

  const QByteArray image = PatternImage(200000);
  a.Start(TransferRequest{SharedImage(image), "a.img", 200000, false, {}},
          QStringLiteral("127.0.0.1"), restarting.Port());
  ASSERT_TRUE(SpinUntil([&aOperator] { return aOperator.Logs().size() == 2; }));  // switch sent
  HandOffInMemory(image);
  m_op.QueueAnswer(true);
  Start(ready.Port());

  ASSERT_TRUE(SpinUntil([&order] { return order.size() == 2; }));
  EXPECT_EQ(order, (QStringList{"B ended", "A ended"}));
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(ready.ReceivedImage(), image);
  EXPECT_EQ(restarting.ReceivedImage(), image);
  EXPECT_FALSE(aOperator.Calls().contains(QStringLiteral("pause: 1000"))) << "no blocking pause";
}

// One router of a fleet: its own simulator, operator and transfer.
struct FleetRouter {
  explicit FleetRouter(TransferSettings settings)
      : sim(*SimScenario::Parse(QStringLiteral("normal"))), transfer(op, settings) {
    QObject::connect(&transfer, &CTransfer::transferEnded,
                     [this](const TransferReport& ended) { report = ended; });
  }
  RouterSimulator sim;
  ScriptedOperator op;
  CTransfer transfer;
  std::optional<TransferReport> report;
};

TEST_F(SharedLoopTest, TransfersStartedFromCopiesOfOneRequestShareItsImageAndEachSendsItWhole) {
  // As a fleet starts them: every router's request is a copy of the one the
  // command gave, and every copy reads the one private copy of the image, in
  // memory or in its nameless file, at its own pace.
  constexpr int kRouters = 3;
  const QByteArray image = PatternImage(150000);
  const QString path = WriteImage(image);
  for (const bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "in memory" : "in a nameless file");
    ImageFile file(QFile::encodeName(path).toStdString(), FileShare::Exclusive);
    const PrivateImage copy =
        PrivateImage::Take(file, static_cast<std::uint64_t>(image.size()),
                           inMemory ? PrivateImage::kLargestInMemory : std::uint64_t{4096});
    ASSERT_TRUE(copy.Ok());
    ASSERT_EQ(copy.InMemory(), inMemory);
    const TransferRequest request{copy.Image(),
                                  QStringLiteral("fleet.img"),
                                  static_cast<std::uint32_t>(image.size()),
                                  false,
                                  {}};
    std::vector<std::unique_ptr<FleetRouter>> routers;
    for (int i = 0; i < kRouters; ++i) {
      routers.push_back(std::make_unique<FleetRouter>(
          TransferSettings{.waiting = Waiting::InEventLoop, .reconnectPauseMs = 10}));
      FleetRouter& router = *routers.back();
      ASSERT_TRUE(router.sim.Listen(QHostAddress::LocalHost, 0));
      router.op.QueueAnswer(true);
      router.transfer.Start(request, QStringLiteral("127.0.0.1"), router.sim.Port());
    }
    // The command's copy, its request, and one reference for each transfer.
    EXPECT_EQ(copy.Image().Holders(), 2 + kRouters) << "no transfer holds an image of its own";
    ASSERT_TRUE(SpinUntil([&routers] {
      return std::all_of(routers.begin(), routers.end(),
                         [](const auto& router) { return router->report.has_value(); });
    }));
    for (const auto& router : routers) {
      EXPECT_TRUE(router->report->outcome.Succeeded());
      EXPECT_EQ(router->report->bytesAcknowledged, static_cast<std::uint64_t>(image.size()));
      EXPECT_EQ(router->sim.ReceivedImage(), image);
    }
    EXPECT_EQ(copy.Image().Holders(), 2) << "each transfer let the image go at its ending";
  }
}

TEST_F(SharedLoopTest, AConnectionThatCannotBeMadeEndsTheTransferWithTheReason) {
  quint16 port = 0;
  {
    QTcpServer probe;  // a port that was free a moment ago refuses connections now
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  HandOffInMemory(PatternImage(10));
  m_op.QueueAnswer(true);  // "Retry?" once
  m_op.QueueAnswer(false);
  Start(port);
  EXPECT_EQ(m_endings, 0) << "the attempt is an event: nothing has ended inside Start";
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_op.Calls(), (QStringList{"yes-no: Retry?", "yes-no: Retry?", "warning: Connect error",
                                       "enable: 1"}));
  EXPECT_EQ(m_outcome.ending, Ending::ConnectFailed);
  EXPECT_FALSE(m_outcome.systemText.isEmpty()) << "the system's reason";
  EXPECT_EQ(m_outcome.error, ECONNREFUSED);
  EXPECT_EQ(m_endings, 1);
  EXPECT_FALSE(m_transfer->IsConnected());
}

TEST_F(SharedLoopTest, AHostNameIsLookedUpOnceAndItsAddressServesTheReconnectionToo) {
  // "normal" needs the switch: the second connection goes to the address the
  // name gave, which the simulator sees as the same router.
  RouterSimulator router(*SimScenario::Parse(QStringLiteral("normal")));
  ASSERT_TRUE(router.Listen(QHostAddress::LocalHost, 0));
  UseSettings({.waiting = Waiting::InEventLoop, .reconnectPauseMs = 100});
  const QByteArray image = PatternImage(5000);
  HandOffInMemory(image);
  m_op.QueueAnswer(true);
  m_transfer->Start(std::move(m_request), QStringLiteral("localhost"), router.Port());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(m_finished) << m_outcome.systemText.toStdString();
  EXPECT_EQ(router.ReceivedImage(), image);

  // A name that resolves nowhere ends its transfer with that cause.
  ScriptedOperator op;
  op.QueueAnswer(false);  // "Retry?"
  CTransfer unknown(op, {.waiting = Waiting::InEventLoop});
  std::optional<Outcome> ending;
  QObject::connect(&unknown, &CTransfer::transferEnded,
                   [&ending](const TransferReport& report) { ending = report.outcome; });
  unknown.Start(TransferRequest{SharedImage(PatternImage(10)), "b.img", 10, false, {}},
                QStringLiteral("nowhere.invalid"), 2222);
  ASSERT_TRUE(SpinUntil([&ending] { return ending.has_value(); }));
  EXPECT_EQ(ending->ending, Ending::ConnectFailed);
  EXPECT_EQ(ending->error, kErrorHostNotFound);
}

// Holds every descriptor the process may still open, under a lowered limit,
// until it goes.
class DescriptorsExhausted {
 public:
  DescriptorsExhausted() {
    ::getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 512);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
      m_held.push_back(fd);
    }
    m_exhausted = errno == EMFILE;
  }
  ~DescriptorsExhausted() {
    for (const int fd : m_held) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &m_saved);
  }
  bool Exhausted() const { return m_exhausted; }

 private:
  rlimit m_saved{};
  std::vector<int> m_held;
  bool m_exhausted = false;
};

TEST_F(SharedLoopTest, NoDescriptorLeftIsTheMachinesLimitNotTheRouters) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers probe memory through a pipe of their own: with no
  // descriptor left they report every object as invalid.
  GTEST_SKIP() << "needs descriptors the sanitizers' own checks take (run in the plain build)";
#endif
  RouterSimulator router(*SimScenario::Parse(QStringLiteral("ready")));
  ASSERT_TRUE(router.Listen(QHostAddress::LocalHost, 0));
  HandOffInMemory(PatternImage(10));
  m_op.QueueAnswer(false);  // "Retry?"
  {
    // Qt sets up its proxy lookup with the first socket, which needs descriptors of its own.
    QTcpSocket first;
    ASSERT_TRUE(first.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
  }
  {
    const DescriptorsExhausted exhausted;
    ASSERT_TRUE(exhausted.Exhausted());
    Start(router.Port());
    ASSERT_TRUE(WaitForEnd());
  }
  EXPECT_EQ(m_outcome.ending, Ending::ConnectFailed);
  EXPECT_EQ(m_outcome.error, EMFILE) << "worded as the machine's limit, not the router's";
}

TEST_F(SharedLoopTest, APortOutOfRangeIsAFailedAttemptToo) {
  HandOffInMemory(PatternImage(10));
  m_transfer->Start(std::move(m_request), QStringLiteral("127.0.0.1"), 70000);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_outcome.ending, Ending::ConnectFailed);
  EXPECT_EQ(m_outcome.systemText, QStringLiteral("Port 70000 out of range"));
}

}  // namespace
}  // namespace zentrova::test
