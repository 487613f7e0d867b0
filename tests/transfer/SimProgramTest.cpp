// The transfer against the real zentrova-router-sim program, and the
// program's own checks of what a tool sends it.

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "tests/support/Programs.h"
#include "tests/transfer/TransferFixture.h"
#include "transfer/Frames.h"

namespace zentrova::test {
namespace {

// zentrova-router-sim --listen 127.0.0.1:0 --once ..., with the port it reports.
class SimProgram {
 public:
  ~SimProgram() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(3000);
    }
  }
  bool Start(const QStringList& extraArgs) {
    m_port = StartRouterProgram(m_process, extraArgs);
    return m_port != 0;
  }
  quint16 Port() const { return m_port; }
  // The exit status, or -1 when it did not end in time.
  int WaitForExit(int timeoutMs = 10000) {
    // The event loop must run meanwhile for the tool side in this process.
    SpinUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    if (m_process.state() != QProcess::NotRunning) return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  QString Output() { return QString::fromUtf8(m_process.readAllStandardOutput()); }

 private:
  QProcess m_process;
  quint16 m_port = 0;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct ProgramCase {
  const char* name;
  const char* scenario;
  bool userModule;
  qint64 size;
  int exitStatus;   // of the simulator
  bool finished;    // the transfer's ending
  const char* box;  // the last box the operator saw
};

class SimProgramTest : public TransferTest {};

TEST_F(SimProgramTest, EachScenarioEndsBothSidesAsTheProtocolSays) {
  const ProgramCase kCases[] = {
      {"normal", "normal", false, 196608, 0, true, "warning: Download finished"},
      {"ready, empty image", "ready", false, 0, 0, true, "warning: Download finished"},
      {"module", "module", true, 1500, 0, true, "warning: Download finished"},
      {"swapped status", "swapped-status", false, 65537, 0, true, "warning: Download finished"},
      {"switch twice", "switch-twice", false, 1, 0, true, "warning: Download finished"},
      {"NAK in the first batch", "nak:batch1:0x0040", false, 70000, 1, false,
       "warning: Invalid firmware"},
      {"short reply", "short", false, 10, 1, false, "warning: 128:IDS_ERROR_TOOMANY"},
      {"close in the middle", "close-mid-image", false, 70000, 1, false,
       "warning: 128:IDS_ERROR_TOOMANY"},
      {"module without sector frame", "module", false, 10, 1, false, "warning: NAK(Command error)"},
  };
  // Each case once as the window runs it (blocking waits, the image file),
  // once as a fleet does (waits in the event loop, the image in memory).
  for (const Waiting waiting : {Waiting::Blocking, Waiting::InEventLoop}) {
    const bool inEventLoop = waiting == Waiting::InEventLoop;
    UseSettings({.waiting = waiting, .reconnectPauseMs = inEventLoop ? 50 : kReconnectPauseMs});
    for (const ProgramCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (inEventLoop ? ", in the event loop" : ""));
      const QByteArray image = PatternImage(c.size);
      if (inEventLoop) {
        HandOffInMemory(image, c.userModule, QStringLiteral("1F0000"));
      } else {
        HandOff(image, c.userModule, QStringLiteral("1F0000"));
      }
      const QString saved = m_dir.filePath(QStringLiteral("received.img"));
      QFile::remove(saved);
      SimProgram sim;
      ASSERT_TRUE(sim.Start({QStringLiteral("--scenario"), QString::fromLatin1(c.scenario),
                             QStringLiteral("--save"), saved}));
      m_op.QueueAnswer(true);
      m_endings = 0;
      Start(sim.Port());
      ASSERT_TRUE(WaitForEnd());
      EXPECT_EQ(m_finished, c.finished);
      EXPECT_EQ(m_op.Boxes().last(), QString::fromUtf8(c.box));
      ExpectEndedState();
      EXPECT_EQ(sim.WaitForExit(), c.exitStatus) << qPrintable(sim.Output());
      if (c.exitStatus == 0) {
        EXPECT_EQ(ReadFile(saved), image);
      }
    }
  }
}

TEST_F(SimProgramTest, ClosingTheWindowEndsTheWaitForASilentRouterAtOnce) {
  HandOff(PatternImage(10));
  SimProgram sim;
  ASSERT_TRUE(sim.Start({QStringLiteral("--scenario"), QStringLiteral("silent")}));
  Start(sim.Port());
  SpinFor(300);
  ASSERT_TRUE(m_transfer->IsConnected());
  QElapsedTimer clock;
  clock.start();
  m_transfer->CloseConnection();
  // The router sees the end of the tool's data and closes: no need to wait out the limit.
  EXPECT_LT(clock.elapsed(), CTransfer::kDrainLimitMs);
  ExpectEndedState();
  EXPECT_EQ(sim.WaitForExit(), 1);
}

// A tool that breaks the protocol, played byte by byte: the simulator must not
// call its download complete.
struct BrokenToolCase {
  const char* name;
  std::uint32_t announced;
  qint64 sent;
};

TEST(SimProgram, RejectsADownloadThatBreaksTheProtocol) {
  const BrokenToolCase kCases[] = {
      {"fewer bytes than announced", 100, 50},
      {"more bytes than announced", 10, 20},
  };
  for (const BrokenToolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SimProgram sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--scenario"), QStringLiteral("ready")}));
    QTcpSocket tool;
    tool.connectToHost(QHostAddress::LocalHost, sim.Port());
    ASSERT_TRUE(tool.waitForConnected(5000));
    const auto exchange = [&tool](const QByteArray& frame) {
      tool.write(frame);
      while (tool.bytesAvailable() < kFrameSize && tool.waitForReadyRead(5000)) {
      }
      return tool.read(kFrameSize);
    };
    ASSERT_EQ(exchange(QueryFrame()), StatusFrame(2));
    ASSERT_EQ(exchange(StartFrame(c.announced)), AckFrame());
    tool.write(PatternImage(c.sent));
    tool.waitForBytesWritten(5000);
    SpinFor(300);
    tool.disconnectFromHost();
    EXPECT_EQ(sim.WaitForExit(), 1);
  }
}

TEST(SimProgram, HelpNamesEveryScenarioAndBadArgumentsFail) {
  QProcess help;
  const QString program =
      qEnvironmentVariable("ZENTROVA_BIN_DIR") + QStringLiteral("/zentrova-router-sim");
  help.start(program, {QStringLiteral("--help")});
  ASSERT_TRUE(help.waitForFinished(5000)) << qPrintable(help.errorString() + program);
  EXPECT_EQ(help.exitCode(), 0);
  const QString text = QString::fromUtf8(help.readAllStandardOutput());
  for (const char* name : {"--listen",
                           "--scenario",
                           "--save",
                           "--once",
                           "normal",
                           "ready",
                           "module",
                           "swapped-status",
                           "switch-twice",
                           "nak:PHASE:CODE",
                           "short",
                           "bad-class",
                           "bad-status",
                           "ack-query",
                           "ack-sector",
                           "silent",
                           "silent-after-switch",
                           "close-mid-image",
                           "--routers",
                           "junk",
                           "flood-after-finish",
                           "trickle",
                           "huge-reply"}) {
    EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
  }
  // The same help in Japanese, with the same options and scenarios.
  QProcess japanese;
  japanese.setProcessEnvironment(JapaneseEnvironment());
  japanese.start(program, {QStringLiteral("--help")});
  ASSERT_TRUE(japanese.waitForFinished(5000));
  const QString japaneseText = QString::fromUtf8(japanese.readAllStandardOutput());
  EXPECT_TRUE(japaneseText.startsWith(QStringLiteral("使い方: zentrova-router-sim")))
      << japaneseText.left(80).toStdString();
  static const QRegularExpression word(QStringLiteral("(--[a-z-]+|^  [a-z][a-z:A-Z\\[\\]-]+)"),
                                       QRegularExpression::MultilineOption);
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString name = it.next().captured(1).trimmed();
    EXPECT_TRUE(japaneseText.contains(name)) << name.toStdString();
  }
  for (const QStringList& args :
       {QStringList{QStringLiteral("--scenario"), QStringLiteral("nak:batch0:0x40")},
        QStringList{QStringLiteral("--scenario"), QStringLiteral("nak:query:0x10000")},
        QStringList{QStringLiteral("--listen"), QStringLiteral("nowhere")},
        QStringList{QStringLiteral("--routers"), QStringLiteral("0")},
        QStringList{QStringLiteral("--routers"), QStringLiteral("65536")},
        QStringList{QStringLiteral("--scenario"), QStringLiteral("x=ready")},
        QStringList{QStringLiteral("--scenario"), QStringLiteral("2=bogus")},
        QStringList{QStringLiteral("--bogus")}}) {
    QProcess bad;
    bad.start(program, args);
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2) << qPrintable(args.join(QLatin1Char(' ')));
  }
}

// zentrova-router-sim --listen 127.0.0.1:0 --routers ROUTERS, started with
// the open-files limits given (soft, hard), until every router listens or
// the program ends; gives its exit status (-1: it was still running and is
// killed) and its output, and counts the routers listening.
Result RunSimWithOpenFiles(int routers, rlim_t soft, rlim_t hard, int* listening) {
  QProcess sim;
  sim.setChildProcessModifier([soft, hard] {
    const rlimit limit{soft, hard};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  });
  StartProgram(sim, "zentrova-router-sim",
               {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                QStringLiteral("--routers"), QString::number(routers)});
  // Every router listening, or the program ended.
  *listening = 0;
  QString out;
  while (*listening < routers && sim.waitForReadyRead(10000)) {
    out += QString::fromUtf8(sim.readAllStandardOutput());
    *listening = static_cast<int>(out.count(QStringLiteral("listening on 127.0.0.1:")));
  }
  if (*listening < routers) sim.waitForFinished(10000);
  const bool running = sim.state() != QProcess::NotRunning;
  if (running) {
    sim.kill();
    sim.waitForFinished(5000);
  }
  return {running || sim.exitStatus() != QProcess::NormalExit ? -1 : sim.exitCode(),
          out + QString::fromUtf8(sim.readAllStandardOutput()),
          QString::fromUtf8(sim.readAllStandardError())};
}

TEST(SimProgram, AFleetListensAsFarAsTheHardOpenFilesLimitReaches) {
  // More routers than the old limit of 1,000, and more than a soft limit of
  // 256 holds: the program raises it to the hard limit itself.
  constexpr int kRouters = 1200;
  constexpr rlim_t kNeeded = 2 * kRouters + 32;
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max != RLIM_INFINITY && own.rlim_max < kNeeded) {
    GTEST_SKIP() << "the hard open-files limit " << own.rlim_max << " is below " << kNeeded;
  }
  int listening = 0;
  const Result result =
      RunSimWithOpenFiles(kRouters, 256, std::min<rlim_t>(own.rlim_max, 8192), &listening);
  EXPECT_EQ(listening, kRouters) << qPrintable(result.err);
  EXPECT_EQ(result.exitCode, -1) << "still running until killed";
}

TEST(SimProgram, AFleetTheOpenFilesLimitCannotHoldIsRefusedAtTheStart) {
  int listening = 0;
  const Result result = RunSimWithOpenFiles(200, 256, 256, &listening);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(listening, 0);
  EXPECT_TRUE(result.err.contains(QStringLiteral("200 routers need 432 open files")))
      << qPrintable(result.err);
  EXPECT_TRUE(result.err.contains(QStringLiteral("the limit is 256"))) << qPrintable(result.err);
}

}  // namespace
}  // namespace zentrova::test
