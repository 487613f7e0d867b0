#pragma once

#include <QHostAddress>
#include <QSocketNotifier>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "transfer/Outcome.h"

class QHostInfo;

namespace zentrova {

class CTransfer;

// Why a connection could not be made: the errno value the kind of failure
// stands for (EMFILE when no descriptor was left for the socket,
// ECONNREFUSED, ETIMEDOUT, ..., or kErrorHostNotFound and kErrorNoIpv4Address
// of transfer/Outcome.h), from which the explanation takes its words; the
// seconds waited, for a timeout of the program's own; and the system's
// words, kept for a rare failure that has no errno value.
struct ConnectFailure {
  QString text;
  int error = 0;
  int seconds = 0;
};

// `host` itself when it is written as an IPv4 address.
std::optional<QHostAddress> Ipv4Literal(const QString& host);
// The first IPv4 address a lookup of `host` gave, or nothing, with `failure`
// saying why (the name was not found, or has no IPv4 address).
std::optional<QHostAddress> Ipv4AddressOf(const QString& host, const QHostInfo& info,
                                          ConnectFailure& failure);

// The connection to the router: a TCP client over IPv4 whose data-available
// notification calls the transfer's OnSocketReceive. Connect and send block
// without running the event loop, and the notification is always delivered
// through the event loop (a queued call), so the reply handler never runs
// inside a socket call; a nested loop (an open message box) does deliver it.
class CClntSocket : public QTcpSocket {
  Q_OBJECT
 public:
  // The socket is a child of the transfer; `transfer` gets the notifications.
  explicit CClntSocket(CTransfer* transfer);
  // The same connection for another exchange with the router (a status
  // query): a child of `parent`, whose `received` is called where the
  // transfer's OnSocketReceive would be.
  CClntSocket(QObject* parent, std::function<void()> received);
  // The base class still reports its closing: nothing of this class may hear it.
  ~CClntSocket() override;

  // Creates the system socket, bound to any IPv4 address; the port is the
  // system's choice when it connects. The socket is this object's once it
  // is connected (or, for a blocking Connect, once it starts connecting).
  bool Create();
  // The most bytes read ahead of the reply handler.
  static constexpr qint64 kReadBufferLimit = 64 * 1024;
  // The window's wait for a connection to be made.
  static constexpr int kDefaultConnectTimeoutMs = 30000;

  // Connects to `host`: a dotted IPv4 address is used as it is, any other
  // text is looked up and its first IPv4 address used. Blocks for at most
  // `timeoutMs`.
  bool Connect(const QString& host, quint16 port, int timeoutMs = kDefaultConnectTimeoutMs);
  // The same without blocking, to an IPv4 address (a name is looked up
  // beforehand, LookUpIpv4): `done` is called from the event loop once the
  // connection is made (true) or has failed (false), after at most
  // `timeoutMs` (negative: no limit of our own). The system socket connects
  // on its own and is handed to this object only when it is connected, so
  // that a refused attempt reaches no part of the socket that expects a
  // connection.
  void BeginConnect(const QString& address, quint16 port, int timeoutMs,
                    std::function<void(bool connected)> done);
  // Why the Create or Connect failed.
  const ConnectFailure& ConnectError() const { return m_connectError; }
  // The errno value of the socket's present error (see ConnectFailure), 0
  // when it has none.
  int ErrorNumber() const;

  // Hands `size` bytes to the connection's buffer without waiting for the peer.
  void Send(const char* data, qint64 size);
  // Blocks (no event loop) while handed bytes are still unsent and the system
  // keeps taking them; a peer that stops reading leaves the rest to the event loop.
  void WaitSent();
  // One read of at most `max` bytes: the count, 0 when nothing was there
  // (the router has closed), negative on error.
  qint64 Receive(char* data, qint64 max);

  // After one notification was handled: bytes still waiting bring another.
  void NotifyIfDataWaiting();
  // Stops every notification; the socket is about to be discarded.
  void Detach();
  // The orderly close: shutdown of the send direction, then reads of 50
  // bytes, discarded, until the router closes or `limitMs` has passed.
  void ShutdownAndDrain(int limitMs);

 private:
  void ScheduleReceive();
  void OnReceive();
  // The attempt of BeginConnect ended: `error` is 0 when it connected, else
  // the errno value of its failure.
  void ConnectFinished(int error);
  void ConnectFinishedLater(int error);
  // Once connected: the options the transfer's exchange needs.
  void SetUpConnection();
  // Takes the socket's present error as the reason the connection failed.
  void RecordConnectError();

  std::function<void()> m_received;  // the reply handler
  bool m_notifyPending = false;
  bool m_detached = false;
  ConnectFailure m_connectError;
  int m_fd = -1;                                    // made by Create, until the socket takes it
  std::unique_ptr<QSocketNotifier> m_connectWatch;  // while BeginConnect waits
  std::function<void(bool)> m_connectDone;          // likewise
  QTimer m_connectTimer;
  int m_connectTimeoutMs = -1;  // of the present attempt; negative: no limit of our own
};

// Looks `host` up in the event loop and hands `found` its IPv4 address, or
// `failed` why there is none; a host written as an IPv4 address is handed
// on at once. Nothing is handed once `context` is gone. A transfer and a
// status query find their router by this one rule.
void LookUpIpv4(const QString& host, QObject* context,
                const std::function<void(const QString& address)>& found,
                const std::function<void(const ConnectFailure& failure)>& failed);

// The ending of a connection that could not be made (`ending`:
// ConnectFailed, or ReconnectFailed after the switch), with its cause.
Outcome ConnectFailureOutcome(Ending ending, const ConnectFailure& failure);
// The ending of a read of `count` bytes where a whole reply was due: a read
// of nothing on a connection the router has closed is its close; a failed
// read carries the system's words.
Outcome ShortReadOutcome(const CClntSocket& socket, qint64 count);

}  // namespace zentrova
