// A real transfer against a peer on loopback that answers with any bytes at
// any rhythm: whatever the peer says, and whenever, the transfer ends
// exactly once, with one failure box at most, and no box opens inside
// another box of its kind. The boxes run the event loop, as the window's and the
// command line's do, so replies arrive while they are open.
//
// The input is a script: a first byte of choices, then records of
//   [flags|length] [delay] [length bytes]
// Each record is the peer's answer to the next read of what the tool sends; it goes
// out `delay % 4` milliseconds later, and the peer closes the connection
// after it when the flag 0x80 is set.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "transfer/CTransfer.h"
#include "transfer/Operator.h"

namespace {

using zentrova::CTransfer;
using zentrova::Outcome;

void Require(bool condition) {
  if (!condition) std::abort();
}

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "fuzz_transfer_peer";
  static char* argv[] = {name, nullptr};
  static auto* application = new QCoreApplication(argc, argv);
  return *application;
}

void RunEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

struct Record {
  QByteArray bytes;
  int delayMs = 0;
  bool close = false;
};

std::vector<Record> ParseScript(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at + 2 <= size && records.size() < 64) {
    Record record;
    const std::size_t length = std::min<std::size_t>(data[at] & 0x7F, size - at - 2);
    record.close = (data[at] & 0x80) != 0;
    record.delayMs = data[at + 1] % 4;
    record.bytes =
        QByteArray(reinterpret_cast<const char*>(data + at + 2), static_cast<qsizetype>(length));
    records.push_back(record);
    at += 2 + length;
  }
  return records;
}

// The peer: every read of the tool's bytes is answered with the next record.
// It lives in a thread of its own, so that it still answers (and closes)
// while the tool blocks, as a router on the network would.
class ScriptedPeer : public QObject {
 public:
  explicit ScriptedPeer(std::vector<Record> script) : m_script(std::move(script)) {}
  // In the peer's thread.
  void Listen() {
    auto* server = new QTcpServer(this);
    Require(server->listen(QHostAddress::LocalHost, 0));
    m_port = server->serverPort();
    connect(server, &QTcpServer::newConnection, this, [this, server] {
      while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
      }
    });
  }
  quint16 Port() const { return m_port.load(); }
  // Nothing read or written for `milliseconds`.
  bool IdleFor(int milliseconds) const {
    return Now() - m_lastActivity.load() > std::int64_t{milliseconds} * 1'000'000;
  }

 private:
  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Answer(QTcpSocket* socket) {
    socket->readAll();
    m_lastActivity = Now();
    if (m_next >= m_script.size()) return;
    const Record record = m_script[m_next++];
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(record.delayMs, this, [this, alive, record] {
      m_lastActivity = Now();
      if (alive == nullptr || alive->state() != QAbstractSocket::ConnectedState) return;
      alive->write(record.bytes);
      if (record.close) alive->disconnectFromHost();
    });
  }

  std::vector<Record> m_script;
  std::size_t m_next = 0;
  std::atomic<quint16> m_port{0};
  std::atomic<std::int64_t> m_lastActivity{Now()};
};

// The peer and its thread, for one input.
class PeerThread {
 public:
  explicit PeerThread(std::vector<Record> script) : m_peer(new ScriptedPeer(std::move(script))) {
    m_thread.start();
    m_peer->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_peer, [peer = m_peer] { peer->Listen(); }, Qt::BlockingQueuedConnection);
  }
  ~PeerThread() {
    QMetaObject::invokeMethod(
        m_peer, [peer = m_peer] { delete peer; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  PeerThread(const PeerThread&) = delete;
  PeerThread& operator=(const PeerThread&) = delete;
  const ScriptedPeer& Peer() const { return *m_peer; }

 private:
  QThread m_thread;
  ScriptedPeer* m_peer;
};

// The person at the screen: every box and question runs the event loop for
// a moment, as a modal box does.
class CountingOperator : public zentrova::Operator {
 public:
  explicit CountingOperator(bool confirm) : m_confirm(confirm) {}
  void AppendLog(const QString&) override {}
  void ClearLog() override {}
  void EnableDownload(bool) override {}
  void ShowWarning(const QString&) override { Box(); }
  void ShowFileError(const QString&) override { Box(); }
  void ShowFailure(const QString&, const Outcome&) override {
    Require(++m_failures == 1);  // the ending's box, once
    Box();
  }
  bool AskOkCancel(const QString&) override {
    Require(++m_questionDepth == 1);  // no question inside another
    Box();
    --m_questionDepth;
    return m_confirm;
  }
  bool AskYesNo(const QString&) override { return false; }
  void Pause(int) override {}

 private:
  static void Box() { RunEventsFor(2); }
  bool m_confirm;
  int m_failures = 0;
  int m_questionDepth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Application();
  const std::uint8_t choices = data[0];
  const PeerThread thread(ParseScript(data + 1, size - 1));
  const ScriptedPeer& peer = thread.Peer();
  CountingOperator op((choices & 1) != 0);
  int endings = 0;
  bool running = false;  // the query went out: from here on a transfer runs
  bool reportedStarted = false;
  {
    zentrova::TransferSettings settings;
    settings.waiting =
        (choices & 2) != 0 ? zentrova::Waiting::InEventLoop : zentrova::Waiting::Blocking;
    settings.reconnectPauseMs = 0;
    settings.switchLimit = 3;
    settings.connectTimeoutMs = 1000;
    CTransfer transfer(op, settings);
    QObject::connect(&transfer, &CTransfer::transferStarted, [&running] { running = true; });
    QObject::connect(&transfer, &CTransfer::transferEnded,
                     [&endings, &reportedStarted](const zentrova::TransferReport& report) {
                       ++endings;
                       reportedStarted = report.started;
                     });
    zentrova::TransferRequest request;
    request.imageLength = (choices >> 2) * 100u;
    request.image =
        zentrova::SharedImage(QByteArray(static_cast<qsizetype>(request.imageLength), 'i'));
    request.imagePath = QStringLiteral("fw.img");
    request.userModule = (choices & 0x80) != 0;
    request.userBaseAddress = QStringLiteral("8000");
    transfer.Start(std::move(request), QStringLiteral("127.0.0.1"), peer.Port());
    // The peer's script plays out; a transfer still waiting when the peer
    // has been quiet for a while is closed, as an interrupt closes it.
    QElapsedTimer clock;
    clock.start();
    while (endings == 0 && !peer.IdleFor(20) && clock.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (endings == 0) transfer.CloseConnection();
    RunEventsFor(2);  // whatever the peer still sends reaches nobody
    // Exactly one ending for every Start, and it says whether a transfer ran.
    Require(endings == 1 && reportedStarted == running);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
