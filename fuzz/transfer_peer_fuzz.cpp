// A real transfer against a peer on loopback that answers with any bytes at
// any rhythm: whatever the peer says, and whenever, the transfer ends
// exactly once, with one failure box at most, and no box opens inside
// another box of its kind. The boxes run the event loop, as the window's and the
// command line's do, so replies arrive while they are open.
//
// The input is a script: a first byte of choices, then records of
//   [flags|length] [delay] [length bytes]
// Each record is the peer's answer to the next thing the tool sends; it goes
// out `delay % 4` milliseconds later, and the peer closes the connection
// after it when the flag 0x80 is set.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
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
class ScriptedPeer : public QObject {
 public:
  explicit ScriptedPeer(std::vector<Record> script) : m_script(std::move(script)) {
    Require(m_server.listen(QHostAddress::LocalHost, 0));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
      }
    });
  }
  quint16 Port() const { return m_server.serverPort(); }
  bool Done() const { return m_next >= m_script.size(); }

 private:
  void Answer(QTcpSocket* socket) {
    socket->readAll();
    if (Done()) return;
    const Record record = m_script[m_next++];
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(record.delayMs, this, [alive, record] {
      if (alive == nullptr || alive->state() != QAbstractSocket::ConnectedState) return;
      alive->write(record.bytes);
      if (record.close) alive->disconnectFromHost();
    });
  }

  QTcpServer m_server;
  std::vector<Record> m_script;
  std::size_t m_next = 0;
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
  std::optional<std::string> ChooseFile() override { return std::nullopt; }
  std::optional<QString> AskBaseAddress(const QString& preset) override { return preset; }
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
  ScriptedPeer peer(ParseScript(data + 1, size - 1));
  CountingOperator op((choices & 1) != 0);
  int endings = 0;
  {
    CTransfer transfer(op);
    QObject::connect(&transfer, &CTransfer::transferEnded, [&endings] { ++endings; });
    transfer.SetWaiting((choices & 2) != 0 ? CTransfer::Waiting::InEventLoop
                                           : CTransfer::Waiting::Blocking);
    transfer.SetReconnectPause(0);
    transfer.SetSwitchLimit(3);
    transfer.SetConnectTimeout(1000);
    zentrova::TransferRequest request;
    request.imageLength = (choices >> 2) * 100u;
    request.imageBytes = QByteArray(static_cast<qsizetype>(request.imageLength), 'i');
    request.imagePath = QStringLiteral("fw.img");
    request.userModule = (choices & 0x80) != 0;
    request.userBaseAddress = QStringLiteral("8000");
    const bool started =
        transfer.Start(std::move(request), QStringLiteral("127.0.0.1"), peer.Port());
    // The peer's script plays out; a transfer still waiting then is closed,
    // as an interrupt closes it.
    QElapsedTimer clock;
    clock.start();
    while (started && endings == 0 && !(peer.Done() && clock.elapsed() > 20) &&
           clock.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (started && endings == 0) transfer.CloseConnection();
    RunEventsFor(2);  // whatever the peer still sends reaches nobody
    Require(endings == (started ? 1 : 0));
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
