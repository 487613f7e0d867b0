// The transfer against the router simulator (in this process) and against
// peers scripted by the tests, over real loopback sockets.

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <vector>

#include "res/Texts.h"
#include "sim/RouterSimulator.h"
#include "tests/transfer/TransferFixture.h"
#include "transfer/Frames.h"

namespace zentrova::test {
namespace {

// These are entries as the scripted operator records them, a kind and then the text. The tests
// compare whole lists of them, so wording, order and line ends must match exactly.
const QString kDownloadMode = QStringLiteral("log: Download mode...\r\n");
const QString kPause = QStringLiteral("pause: 3000");
const QString kSectorLine = QStringLiteral("log: Specifying special sector for user module\r\n");
const QString kConfirm = QStringLiteral("ok-cancel: Permanent write! Continue?");
const QString kStartLine = QStringLiteral("log: Download start\r\n");
const QString k64KLine = QStringLiteral("log: 64K bytes sent\r\n");
const QString kEnable = QStringLiteral("enable: 1");
const QString kRetry = QStringLiteral("yes-no: Retry?");

QString Warning(const char* text) { return QStringLiteral("warning: ") + QString::fromUtf8(text); }

// Runs the transfer against a RouterSimulator on the test's own thread, so both sides advance only
// while events are processed. A test hands off an image and queues its answers, then calls
// RunAgainst for the tool's ending and WaitForRouter for the router's.
class SimulatedRouterTest : public TransferTest {
 protected:
  // A simulator in this process on an ephemeral port.
  RouterSimulator& Router(const char* scenarioName) {
    const auto scenario = SimScenario::Parse(QString::fromLatin1(scenarioName));
    EXPECT_TRUE(scenario.has_value()) << scenarioName;
    // This destroys the simulator of the run before, along with its frames and image, so a test
    // reads those before it starts another run.
    m_router = std::make_unique<RouterSimulator>(scenario.value_or(SimScenario{}));
    EXPECT_TRUE(m_router->Listen(QHostAddress::LocalHost, 0));
    // Cleared for each simulator, or WaitForRouter would return at once on the ending of an
    // earlier run.
    m_routerEnded = false;
    QObject::connect(m_router.get(), &RouterSimulator::downloadEnded,
                     [this] { m_routerEnded = true; });
    return *m_router;
  }
  // The image and the answers must be in place before this call, since Start passes the request on
  // and the questions come while the transfer runs.
  bool RunAgainst(const char* scenarioName) {
    Router(scenarioName);
    // Tests that loop over cases would otherwise see the previous ending, and WaitForEnd would not
    // wait.
    m_endings = 0;
    Start(m_router->Port());
    return WaitForEnd();
  }
  // The router's side has seen the tool close and judged the download.
  bool WaitForRouter() {
    // The tool's ending does not mean that the router has read everything yet, so checks of the
    // received image and of completeness come after this wait.
    return SpinUntil([this] { return m_routerEnded; });
  }

  // From the first connection up to the confirmation.
  static QStringList UpToConfirmation(int switches, bool userModule) {
    // Each switch adds three entries: the mode line, the pause and a new connecting line. With two
    // switches and no user module the list has 1 + 2 * 3 + 1 = 8 entries.
    QStringList calls{Connecting()};
    for (int i = 0; i < switches; ++i) calls << kDownloadMode << kPause << Connecting();
    if (userModule) calls << kSectorLine;
    return calls << kConfirm;
  }
  static QStringList FinishedCalls(qint64 size, int switches = 1, bool userModule = false) {
    QStringList calls = UpToConfirmation(switches, userModule);
    calls << kStartLine;
    // Rounds up to whole batches, with at least one for an empty image. Size 65536 gives 1 batch,
    // 65537 gives 2 and 196608 gives 3.
    const qint64 batches = std::max<qint64>(1, (size + 65535) / 65536);
    // Starts at 1 because the last batch, full or short, is followed by the total instead of a 64K
    // line: 65536 bytes expect no such line, 65537 expect one.
    for (qint64 i = 1; i < batches; ++i) calls << k64KLine;
    // Kilobytes are rounded up too: 0 bytes show as 0, 1 byte as 1 and 65537 bytes as 65.
    calls << QStringLiteral("log: %1KBytes downloaded\r\n").arg((size + 1023) / 1024)
          << Warning("Download finished") << QStringLiteral("log: Download finished\r\n")
          << kEnable;
    return calls;
  }

  std::unique_ptr<RouterSimulator> m_router;
  bool m_routerEnded = false;
};

TEST_F(SimulatedRouterTest, FirmwareImageGoesOutInBatchesOf64Chunks) {
  // The sizes sit on and next to the edges of a chunk and a batch. Zero is among them because an
  // empty image must also run through to a finished download.
  for (const qint64 size : {0, 1, 1024, 65535, 65536, 65537, 196608}) {
    SCOPED_TRACE(size);
    const QByteArray image = PatternImage(size);
    HandOff(image);
    // One OK for the one confirmation of this run. It has to be queued first, as the question is
    // asked before RunAgainst returns.
    m_op.QueueAnswer(true);
    ASSERT_TRUE(RunAgainst("normal"));
    ASSERT_TRUE(WaitForRouter());
    EXPECT_EQ(m_op.Calls(), FinishedCalls(size));
    EXPECT_TRUE(m_finished);
    ExpectEndedState();
    // The ending leaves the state where it was; it is the next Start that must begin from the
    // initial one.
    EXPECT_EQ(m_transfer->m_nTransferState, TransferState::SendingImage);
    EXPECT_TRUE(m_router->LastDownloadComplete());
    EXPECT_EQ(m_router->ReceivedImage(), image);
    EXPECT_EQ(m_op.ProgressSent(), static_cast<std::uint64_t>(size));
  }
}

// The number of switches and the module flag shape the expected calls through FinishedCalls, so a
// row needs no list of its own.
struct CompletingCase {
  const char* name;
  const char* scenario;
  int switches;
  bool userModule;
};

TEST_F(SimulatedRouterTest, EveryRouterVariantThatAcceptsTheImageGetsItWhole) {
  const CompletingCase kCases[] = {
      {"already in download mode", "ready", 0, false},
      {"status in the other byte order", "swapped-status", 1, false},
      {"switch needed twice", "switch-twice", 2, false},
      {"user module into the special sector", "module", 1, true},
  };
  // Two batches, the second one short: 65536 bytes and then 4464, so one 64K line is expected and
  // a total of 69 KBytes.
  const QByteArray image = PatternImage(70000);
  for (const CompletingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The base address is given in every case, also for firmware, so the last check can show that
    // the module flag alone decides whether a sector frame goes out.
    HandOff(image, c.userModule, QStringLiteral("1F0000"));
    m_op.QueueAnswer(true);
    ASSERT_TRUE(RunAgainst(c.scenario));
    ASSERT_TRUE(WaitForRouter());
    EXPECT_EQ(m_op.Calls(), FinishedCalls(image.size(), c.switches, c.userModule));
    ExpectEndedState();
    EXPECT_TRUE(m_router->LastDownloadComplete());
    EXPECT_EQ(m_router->ReceivedImage(), image);
    EXPECT_EQ(m_router->CommandFrames().contains(SectorFrame(QStringLiteral("1F0000"))),
              c.userModule);
  }
}

// The calls leave out the first connecting line and the final enable, which the test adds around
// them because they are common to all the cases.
struct EndingCase {
  const char* name;
  const char* scenario;
  bool userModule;
  QStringList calls;  // after the first connecting line
};

TEST_F(SimulatedRouterTest, EveryFaultOfTheRouterEndsTheTransferWithItsBoxes) {
  const QStringList afterSwitch{kDownloadMode, kPause, Connecting()};
  // What a run has recorded by the time the image starts to flow, for scenarios that need one
  // switch. Faults during the image add their own lines after it.
  const QStringList started = afterSwitch + QStringList{kConfirm, kStartLine};
  const EndingCase kCases[] = {
      {"short reply", "short", false, {Warning("128:IDS_ERROR_TOOMANY")}},
      {"unknown class", "bad-class", false, {Warning("127:IDS_ERROR_CMD_CODE")}},
      {"unknown status", "bad-status", false, {Warning("126:IDS_ERROR_CHECK_CODE")}},
      {"ack to the query", "ack-query", false, {Warning("115:IDS_WARN_RETCODE")}},
      {"NAK command error", "nak:query:0x8040", false, {Warning("NAK(Command error)")}},
      {"NAK without a known bit", "nak:query:0x0080", false, {Warning("NAK(unknown code)")}},
      {"NAK dial-in shows two boxes",
       "nak:switch:0x0010",
       false,
       {kDownloadMode, Warning("NAK(Dial-in/Dial-out is used)"),
        Warning("Dial-in/dial-out error")}},
      {"NAK at the start", "nak:start:0x0020", false,
       started + QStringList{Warning("NAK(Download size error)")}},
      {"NAK after the first batch", "nak:batch1:0x0040", false,
       started + QStringList{Warning("Invalid firmware")}},
      {"NAK after the second batch", "nak:batch2:0x0001", false,
       started + QStringList{k64KLine, Warning("NAK(Flash ROM write error)")}},
      {"router closes in the middle of the image", "close-mid-image", false,
       started + QStringList{Warning("128:IDS_ERROR_TOOMANY")}},
      {"ack instead of status 3", "ack-sector", true,
       afterSwitch + QStringList{kSectorLine, Warning("115:IDS_WARN_RETCODE")}},
      {"NAK to the sector frame", "nak:sector:0x0008", true,
       afterSwitch + QStringList{kSectorLine, Warning("NAK(Telnet is used)")}},
  };
  // One byte more than a batch, so there is a second batch to refuse. A NAK after batch 1 comes
  // before any 64K line, and one after batch 2 comes after exactly one.
  const QByteArray image = PatternImage(65537);
  for (const EndingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    HandOff(image, c.userModule, QStringLiteral("1F0000"));
    // Queued for every case, though some end before the confirmation. All the queued answers are
    // OK, so one left over from an earlier case changes nothing.
    m_op.QueueAnswer(true);
    ASSERT_TRUE(RunAgainst(c.scenario));
    EXPECT_EQ(m_op.Calls(), QStringList{Connecting()} + c.calls + QStringList{kEnable});
    EXPECT_FALSE(m_finished);
    ExpectEndedState();
    // Waited for only now, because the tool's own state has to be right as soon as its ending is
    // reported, whatever the router has seen by then.
    ASSERT_TRUE(WaitForRouter());
    EXPECT_FALSE(m_router->LastDownloadComplete());
  }
}

TEST_F(SimulatedRouterTest, CancelAtTheConfirmationTellsTheRouterNothing) {
  HandOff(PatternImage(100));
  m_op.QueueAnswer(false);
  ASSERT_TRUE(RunAgainst("ready"));
  // The cancelled line follows the enable entry, so the button is back before the log tells of the
  // cancel.
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), kConfirm, kEnable,
                                       QStringLiteral("log: Download cancelled\r\n")}));
  ExpectEndedState();
  ASSERT_TRUE(WaitForRouter());
  // The query is the sole frame: cancelling closes the connection without a start frame or any
  // notice to the router.
  EXPECT_EQ(m_router->CommandFrames(), QList<QByteArray>{QueryFrame()});
}

TEST_F(SimulatedRouterTest, FirmwareDownloadAfterAUserModuleSendsNoSectorFrame) {
  const QByteArray module = PatternImage(3000);
  HandOff(module, true, QStringLiteral("1F0000"));
  m_op.QueueAnswer(true);
  ASSERT_TRUE(RunAgainst("module"));
  ASSERT_TRUE(WaitForRouter());
  EXPECT_TRUE(m_router->LastDownloadComplete());
  // The module flag has to be gone once the transfer ended, or the firmware run below would
  // inherit it.
  EXPECT_FALSE(m_transfer->IsUserModule());

  const QByteArray firmware = PatternImage(5000);
  HandOff(firmware);
  m_op.QueueAnswer(true);
  ASSERT_TRUE(RunAgainst("normal"));
  ASSERT_TRUE(WaitForRouter());
  EXPECT_EQ(m_op.Calls(), FinishedCalls(firmware.size()));
  // RunAgainst made a new simulator for the second run, so these frames belong to the firmware
  // download alone.
  for (const QByteArray& frame : m_router->CommandFrames()) EXPECT_FALSE(frame.startsWith("Q#"));
  EXPECT_EQ(m_router->ReceivedImage(), firmware);
}

TEST_F(SimulatedRouterTest, EachTransferStartsInTheInitialState) {
  HandOff(PatternImage(10));
  m_op.QueueAnswer(true);
  ASSERT_TRUE(RunAgainst("ready"));
  ASSERT_TRUE(m_finished);
  // An ack to the next query is no finish: the state of the last transfer is gone.
  ASSERT_TRUE(RunAgainst("ack-query"));
  // Nothing was handed off for this second run, so Start passed an empty request. That is enough
  // here, because the run ends at the query's reply, before an image is needed.
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), Warning("115:IDS_WARN_RETCODE"), kEnable}));
  // The first run left this true, so false shows that the second ending was reported as a failure.
  EXPECT_FALSE(m_finished);
}

TEST_F(SimulatedRouterTest, AnImageChangedAfterItsProbeIsNotSent) {
  // The file keeps its name and descriptor but not its length: nothing of it
  // may go out, since the start frame announced another length.
  struct Case {
    const char* name;
    std::function<void(QFile&)> change;
  };
  const Case kCases[] = {
      {"grew", [](QFile& f) { f.open(QIODevice::Append), f.write("more"); }},
      {"shrank", [](QFile& f) { f.resize(4); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HandOff(PatternImage(100));
    // A second descriptor on the same file: the request already holds its own, opened with the
    // length of 100 that HandOff recorded.
    QFile file(m_imagePath);
    c.change(file);
    // Closing flushes the appended bytes from QFile's buffer, so the new length, 104 or 4, is in
    // place before the transfer starts.
    file.close();
    m_op.QueueAnswer(true);
    ASSERT_TRUE(RunAgainst("ready"));
    // Built from the same text table as the tool's box, so the test follows a change of wording
    // there.
    const QString box = QString::fromStdString(FormatText(Notice::ImageChangedSize));
    // The start line comes before the box: the length is found to be wrong after the start was
    // announced, yet before any image byte goes out.
    EXPECT_EQ(m_op.Calls(),
              (QStringList{Connecting(), kConfirm, kStartLine,
                           QStringLiteral("warning: %1 (%2)").arg(box, m_imagePath), kEnable}));
    ASSERT_TRUE(WaitForRouter());
    EXPECT_TRUE(m_router->ReceivedImage().isEmpty());
  }
}

TEST_F(SimulatedRouterTest, TheHeldImageIsSentEvenWhenItsNameIsReplaced) {
  const QByteArray image = PatternImage(70000);
  HandOff(image);
  // Another run puts a different file under the same name before the start.
  const QString other = WriteImage(QByteArray(90000, 'x'), QStringLiteral("other.img"));
  // Removing the name leaves the open file alive behind its descriptor. The rename then puts a
  // separate file there, which differs in length and content, so sending by name would show.
  ASSERT_TRUE(QFile::remove(m_imagePath));
  ASSERT_TRUE(QFile::rename(other, m_imagePath));
  m_op.QueueAnswer(true);
  ASSERT_TRUE(RunAgainst("ready"));
  ASSERT_TRUE(m_finished);
  ASSERT_TRUE(WaitForRouter());
  EXPECT_EQ(m_router->ReceivedImage(), image);
}

TEST_F(SimulatedRouterTest, ClosingWhileTheRouterIsSilentEndsTheTransfer) {
  HandOff(PatternImage(10));
  // Router and Start are called one by one because RunAgainst would wait for an ending that does
  // not come by itself here.
  Router("silent");
  Start(m_router->Port());
  SpinFor(300);
  EXPECT_TRUE(m_transfer->IsConnected());  // no timeout: it waits
  EXPECT_EQ(m_endings, 0);
  QElapsedTimer clock;
  clock.start();
  // The calls are checked right after this line with no wait, so the ending has to be reported
  // before CloseConnection returns.
  m_transfer->CloseConnection();
  // The router here runs on this thread and cannot answer the shutdown: the
  // drain gives up after its limit.
  EXPECT_LT(clock.elapsed(), 5000 + 1000);
  EXPECT_EQ(m_op.Calls(),
            (QStringList{Connecting(), kEnable, QStringLiteral("log: Download cancelled\r\n")}));
  ExpectEndedState();
}

TEST_F(TransferTest, ReplyTimeoutEndsAWaitingTransfer) {
  ScriptedPeer silent;
  HandOff(PatternImage(10));
  // Replaces the transfer after the hand-off, which works because the request stays in the fixture
  // until Start.
  UseSettings({.replyTimeoutSeconds = 1});
  Start(silent.Port());
  ASSERT_TRUE(WaitForEnd(5000));
  EXPECT_EQ(m_op.Calls(),
            (QStringList{Connecting(),
                         QStringLiteral("warning: No reply from the router within 1 seconds."),
                         kEnable}));
  ExpectEndedState();
}

TEST_F(TransferTest, NakWhileTheConfirmationIsOpenEndsTheTransferBeforeAnythingIsSent) {
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    if (frame == QueryFrame()) p.Send(StatusFrame(2));
  });
  HandOff(PatternImage(10));
  // The function given with the answer runs while the question is open. The transfer has therefore
  // ended by the time OK is returned, and that late OK must not send a start frame.
  m_op.QueueAnswer(true, [&] {
    peer.Send(NakFrame(0x0040));
    // The box's own event loop handles the reply.
    SpinUntil([this] { return m_endings > 0; }, 5000);
  });
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  // Gives a wrongly sent frame time to reach the peer before its frames are counted.
  SpinFor(100);
  EXPECT_EQ(m_op.Calls(),
            (QStringList{Connecting(), kConfirm, Warning("Invalid firmware"), kEnable}));
  ExpectEndedState();
  EXPECT_EQ(peer.Frames(), QList<QByteArray>{QueryFrame()});
}

TEST_F(TransferTest, NakWaitingBehindStatusTwoIsHandledWhileTheConfirmationIsOpen) {
  // Status 2 and a NAK in one segment: the NAK is already waiting when the
  // confirmation opens, and the box's loop handles it at once. Answering OK
  // afterwards sends nothing.
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    if (frame == QueryFrame()) p.Send(StatusFrame(2) + NakFrame(0x0040));
  });
  HandOff(PatternImage(10));
  // A single round of events is enough, since the NAK came together with status 2 and is waiting
  // already.
  m_op.QueueAnswer(true, [] { QCoreApplication::processEvents(); });
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  SpinFor(100);
  EXPECT_EQ(m_op.Calls(),
            (QStringList{Connecting(), kConfirm, Warning("Invalid firmware"), kEnable}));
  ExpectEndedState();
  EXPECT_EQ(peer.Frames(), QList<QByteArray>{QueryFrame()});
}

// Times, on the tool's side, the read of each reply and each connection made.
class ExchangeClock : public ExchangeObserver {
 public:
  ExchangeClock() { m_clock.start(); }
  // Nanoseconds since construction; -1 means no ack was read, which the test rules out before it
  // subtracts.
  qint64 lastAckNs = -1;
  std::vector<qint64> connectionsNs;

  void ConnectionMade() override { connectionsNs.push_back(m_clock.nsecsElapsed()); }
  void ReplyRead(const QByteArray& bytes) override {
    // Each ack overwrites the one before, and other replies leave the time alone, so the status
    // and NAK replies do not disturb the measurement.
    if (bytes == AckFrame()) lastAckNs = m_clock.nsecsElapsed();
  }
  void FrameSent(const QByteArray&) override {}
  void ImageSent(const char*, std::int64_t) override {}
  void BatchSent() override {}
  void ConnectionClosed() override {}

 private:
  QElapsedTimer m_clock;
};

TEST_F(TransferTest, InTheEventLoopTheReconnectWaitsTheWholePauseAfterTheSwitchAck) {
  // Measured where the rule lives: from reading the switch's ack to the next
  // connection, with the pause the router needs.
  ExchangeClock clock;
  ScriptedPeer peer([&](ScriptedPeer& p, const QByteArray& frame) {
    // The connection count makes the peer ask for the switch just once. On the second connection
    // it refuses with a NAK, which ends the run without an image.
    if (frame == QueryFrame() && p.Connections() == 1) p.Send(StatusFrame(1));
    if (frame == QueryFrame() && p.Connections() == 2) p.Send(NakFrame(0x0040));
    if (frame == SwitchFrame()) {
      p.Send(AckFrame());
      p.CloseConnection();
    }
  });
  // The pause is not set here, so the default applies and the real length is measured.
  UseSettings({.waiting = Waiting::InEventLoop, .exchange = &clock});
  HandOff(PatternImage(10));
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  // Stops the test before the index below if the reconnect never happened.
  ASSERT_EQ(clock.connectionsNs.size(), 2u);
  ASSERT_GE(clock.lastAckNs, 0);
  // Widened before the multiplication: a pause of 3000 ms is 3,000,000,000 ns, more than a 32-bit
  // int can hold.
  EXPECT_GE(clock.connectionsNs[1] - clock.lastAckNs, std::int64_t{kReconnectPauseMs} * 1'000'000);
  m_transfer.reset();  // it goes before the clock it tells
}

TEST_F(TransferTest, RepliesAfterAnErrorEndingAreNeitherReadNorHandled) {
  // A peer that streams junk: the first frame ends the transfer; what it
  // sends while the box is open reaches no handler and opens no box.
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    // These 8000 bytes make 1000 frames of an unknown class, so if reading went on after the
    // first, more boxes and frames would be recorded.
    if (frame == QueryFrame()) p.Send(QByteArray(8 * 1000, 'A'));
  });
  HandOff(PatternImage(10));
  // Keeps events running while the box is open, which is when leftover replies could reach a
  // handler.
  m_op.SetWhileBoxOpen([] { SpinFor(200); });
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  SpinFor(100);
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), Warning("127:IDS_ERROR_CMD_CODE"), kEnable}));
  EXPECT_EQ(m_op.FramesReceived(), std::vector<QByteArray>{QByteArray(8, 'A')});
  EXPECT_EQ(m_endings, 1);
  ExpectEndedState();
}

TEST_F(TransferTest, AStatusRepeatedWhileTheConfirmationIsOpenIsAnsweredByThatOneQuestion) {
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    if (frame == QueryFrame()) p.Send(StatusFrame(2));
  });
  HandOff(PatternImage(10));
  m_op.QueueAnswer(false, [&] {
    // Each status would ask for the confirmation on its own. Twenty of them arrive while the first
    // question is open, and still one question is expected.
    for (int i = 0; i < 20; ++i) peer.Send(StatusFrame(2));
    SpinFor(200);
  });
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), kConfirm, kEnable,
                                       QStringLiteral("log: Download cancelled\r\n")}));
  EXPECT_EQ(m_endings, 1);
}

TEST_F(TransferTest, TwoRepliesInOneSegmentAreHandledOneAfterTheOther) {
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    // Status 3 is sent ahead of the sector frame it answers. The first 8 bytes must bring out that
    // frame, and the next 8 the confirmation, with no further read to prompt it.
    if (frame == QueryFrame()) p.Send(StatusFrame(2) + StatusFrame(3));
  });
  HandOff(PatternImage(10), true, QStringLiteral("1F0000"));
  m_op.QueueAnswer(false);
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), kSectorLine, kConfirm, kEnable,
                                       QStringLiteral("log: Download cancelled\r\n")}));
  EXPECT_EQ(m_op.FramesReceived(), (std::vector<QByteArray>{StatusFrame(2), StatusFrame(3)}));
  // The transfer can end before the peer has read the sector frame. The result is ignored because
  // the comparison below reports a frame that did not arrive.
  SpinUntil([&] { return peer.Frames().size() >= 2; }, 2000);
  EXPECT_EQ(peer.Frames(),
            (QList<QByteArray>{QueryFrame(), SectorFrame(QStringLiteral("1F0000"))}));
}

TEST_F(TransferTest, RouterThatClosesWithoutReplyIsAShortReply) {
  // The first frame, whatever it holds, is answered by a close. The box is the one for a short
  // reply; the reported ending tells the two apart.
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray&) { p.CloseConnection(); });
  HandOff(PatternImage(10));
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), Warning("128:IDS_ERROR_TOOMANY"), kEnable}));
  ExpectEndedState();
}

TEST_F(TransferTest, RetryYesThreeTimesThenNoMakesFourAttemptsAndLogsNothing) {
  quint16 port = 0;
  {
    QTcpServer probe;  // a port that was free a moment ago refuses connections now
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  // Each failed attempt asks once, so three times Yes and one No make four attempts and four
  // questions. ClearCalls drops the recorded calls but must leave these answers queued.
  for (int i = 0; i < 3; ++i) m_op.QueueAnswer(true);
  m_op.QueueAnswer(false);
  m_op.ClearCalls();
  // Called directly and not through Start, so no transfer is under way and no ending may be
  // reported.
  EXPECT_FALSE(m_transfer->ConnectToRouter(QStringLiteral("127.0.0.1"), port));
  EXPECT_EQ(m_op.Calls(), (QStringList{kRetry, kRetry, kRetry, kRetry}));
  EXPECT_TRUE(m_op.LogText().isEmpty());
  EXPECT_FALSE(m_transfer->IsConnected());
  EXPECT_FALSE(m_transfer->LastConnectError().text.isEmpty());
  EXPECT_EQ(m_endings, 0);
}

TEST_F(TransferTest, ARouterThatKeepsAskingForDownloadModeIsGivenUpOnWhenBounded) {
  // Status 1 to every query, an ack and a close to every switch: without a
  // bound the tool would switch for ever.
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    if (frame == QueryFrame()) {
      p.Send(StatusFrame(1));
    } else if (frame == SwitchFrame()) {
      p.Send(AckFrame());
      p.CloseConnection();
    }
  });
  HandOff(PatternImage(10));
  // Status 1 on connections 1 to 3 leads to a switch each time. On the fourth connection it goes
  // over the limit and ends the transfer, so three switch frames are counted.
  UseSettings({.switchLimit = 3});
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_outcome.ending, Ending::TooManySwitches);
  EXPECT_EQ(m_op.Calls().count(kDownloadMode), 3);
  // Looks at the last two calls alone, as the switches before them fill the list with repeated
  // lines.
  EXPECT_EQ(m_op.Calls().mid(m_op.Calls().size() - 2),
            (QStringList{Warning("The router asked for download mode more than 3 times; the "
                                 "download stopped."),
                         kEnable}));
  ExpectEndedState();
  EXPECT_EQ(peer.Frames().count(SwitchFrame()), 3);
}

TEST_F(TransferTest, EveryEndingReportsWhatHappened) {
  struct Case {
    const char* name;
    // Plays the whole router for one case: it answers the query, the first frame to arrive, and
    // that reply is what ends the transfer.
    ScriptedPeer::OnFrame router;
    Ending ending;
  };
  const Case cases[] = {
      {"a close instead of a reply",
       [](ScriptedPeer& p, const QByteArray&) { p.CloseConnection(); }, Ending::RouterClosed},
      {"seven bytes", [](ScriptedPeer& p, const QByteArray&) { p.Send(AckFrame().left(7)); },
       Ending::ShortReply},
      {"an ack to the query", [](ScriptedPeer& p, const QByteArray&) { p.Send(AckFrame()); },
       Ending::UnexpectedAck},
      {"a NAK", [](ScriptedPeer& p, const QByteArray&) { p.Send(NakFrame(0x0010)); }, Ending::Nak},
      {"a reply of no known class", [](ScriptedPeer& p, const QByteArray&) { p.Send("ZZZZZZZZ"); },
       Ending::UnknownClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would find the first one's ending and check an outcome that is
    // not its own.
    m_endings = 0;
    ScriptedPeer peer(c.router);
    HandOff(PatternImage(10));
    Start(peer.Port());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_outcome.ending, c.ending);
    // Every case fails on the reply to the query, before the state has moved on.
    EXPECT_EQ(m_outcome.state, StateNumber(TransferState::Initial));
  }
  EXPECT_EQ(m_outcome.nakCode, 0);  // the last case's reply was no NAK
}

TEST_F(TransferTest, ReconnectThatIsGivenUpEndsWithConnectError) {
  ScriptedPeer peer([](ScriptedPeer& p, const QByteArray& frame) {
    if (frame == QueryFrame()) {
      p.Send(StatusFrame(1));
    } else if (frame == SwitchFrame()) {
      p.Send(AckFrame());
      p.CloseConnection();
      // The peer stops listening after the ack, so the switch succeeds and it is the reconnect
      // that is refused.
      p.StopListening();
    }
  });
  HandOff(PatternImage(10));
  m_op.QueueAnswer(false);
  Start(peer.Port());
  ASSERT_TRUE(WaitForEnd());
  // There is no second connecting line, since that one is logged for a connection that was made.
  EXPECT_EQ(m_op.Calls(), (QStringList{Connecting(), kDownloadMode, kPause, kRetry,
                                       Warning("Connect error"), kEnable}));
  EXPECT_EQ(m_transfer->m_nTransferState, TransferState::SwitchRequested);
  ExpectEndedState();
}

TEST_F(TransferTest, SocketThatCannotBeCreatedShowsTheSocketError) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need descriptors of their own (pipes).
  GTEST_SKIP() << "runs out of descriptors on purpose; not under the sanitizers";
#endif
  // The peer listens, so a failure below comes from the missing descriptor and not from a refused
  // connection.
  ScriptedPeer peer;
  {
    // Qt's own helpers (threads, pipes) come up with the first connection:
    // let them exist before the limit bites.
    QTcpSocket warmUp;
    warmUp.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    warmUp.connectToHost(QHostAddress::LocalHost, peer.Port());
    ASSERT_TRUE(warmUp.waitForConnected(5000));
    SpinFor(10);
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Use up every descriptor below a low limit, so no socket can be made.
  rlimit low = saved;
  // The smaller of the two values, so the limit is never raised, and the loop below takes at most
  // 512 descriptors.
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  // Each dup takes the lowest free descriptor until none is left and it returns -1. The numbers
  // are kept so that exactly these can be closed again.
  for (int fd = dup(0); fd >= 0; fd = dup(0)) taken.push_back(fd);
  m_op.ClearCalls();
  const bool connected = m_transfer->ConnectToRouter(QStringLiteral("127.0.0.1"), peer.Port());
  // The descriptors and the limit are given back before the checks, so a failing check still
  // leaves a process that can open files for the tests after it.
  for (const int fd : taken) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_FALSE(connected);
  // No retry question is expected: that one is for a refused connection, while a socket that
  // cannot be made ends the attempt at once.
  EXPECT_EQ(m_op.Calls(), QStringList{Warning("129:IDS_ERROR_SOCKET")});
  EXPECT_FALSE(m_transfer->IsConnected());
}

}  // namespace
}  // namespace zentrova::test
