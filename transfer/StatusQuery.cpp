/*
 * Asks a router for its status over one connection and reports a single Outcome. Start looks up
 * the address, Connect opens the socket, OnConnected sends the query frame and OnReceive
 * classifies the reply. Failures, the timeout and Close join the same path: all of them finish in
 * End, which lets only the first ending through. The callbacks test m_over or the socket pointer,
 * because they may arrive after that.
 */
#include "transfer/StatusQuery.h"

#include <QHostInfo>
#include <array>
#include <optional>

#include "transfer/CTransfer.h"
#include "transfer/Frames.h"

namespace zentrova {

namespace {

// The state is Initial in every outcome of a query, since no transfer was begun.
Outcome QueryOutcome(Ending ending, const QByteArray& reply) {
  Outcome outcome = MakeOutcome(ending);
  outcome.reply = reply;
  outcome.state = StateNumber(TransferState::Initial);
  return outcome;
}

// What a whole reply to the query tells.
Outcome AnswerOutcome(const ClassifiedReply& classified, const QByteArray& reply) {
  switch (classified.reply) {
    case Reply::Status1:
    case Reply::Status2:
      return QueryOutcome(Ending::Finished, reply);
    case Reply::Status3:
    case Reply::UnknownStatus:
      return QueryOutcome(Ending::UnknownStatus, reply);
    case Reply::Ack:
      return QueryOutcome(Ending::UnexpectedAck, reply);
    case Reply::Nak: {
      Outcome outcome = QueryOutcome(Ending::Nak, reply);
      outcome.nakCode = classified.nakCode;
      return outcome;
    }
    case Reply::UnknownClass:
      return QueryOutcome(Ending::UnknownClass, reply);
    case Reply::Short:  // told by ShortOutcome, which knows the connection
      return QueryOutcome(Ending::ShortReply, reply);
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new Reply is not handled.
  return QueryOutcome(Ending::UnknownClass, reply);
}

}  // namespace

// A negative timeout becomes 0, which means no limit on the wait for a reply.
StatusQuery::StatusQuery(int timeoutSeconds, Connected connected, Ended ended)
    : m_timeoutSeconds(timeoutSeconds > 0 ? timeoutSeconds : 0),
      m_connected(std::move(connected)),
      m_ended(std::move(ended)) {
  m_replyTimer.setSingleShot(true);
  connect(&m_replyTimer, &QTimer::timeout, this, &StatusQuery::OnTimeout);
}

StatusQuery::~StatusQuery() {
  if (m_socket != nullptr) m_socket->Detach();
}

void StatusQuery::Start(const RouterAddress& router) {
  // Stored before the lookup starts, because Connect gets only the address and takes the port from
  // here.
  m_port = static_cast<quint16>(router.port);
  LookUpIpv4(
      router.ConnectHost(), this, [this](const QString& address) { Connect(address); },
      [this](const ConnectFailure& failure) { ConnectFailed(failure); });
}

void StatusQuery::Connect(const QString& address) {
  // The query may have been closed while the lookup was running.
  if (m_over) return;
  m_socket = new CClntSocket(this, [this] { OnReceive(); });
  if (!m_socket->Create()) {
    // Reported from the event loop, as every other ending is: never inside Start.
    QMetaObject::invokeMethod(
        this, [this, failure = m_socket->ConnectError()] { ConnectFailed(failure); },
        Qt::QueuedConnection);
    return;
  }
  // The time limit applies to each stage: with 5 seconds, connecting gets 5000 ms and the reply
  // timer later starts afresh with 5000 ms. With 0, -1 is passed here and the timer is not
  // started.
  m_socket->BeginConnect(address, m_port, m_timeoutSeconds > 0 ? m_timeoutSeconds * 1000 : -1,
                         [this](bool connected) { OnConnected(connected); });
}

void StatusQuery::OnConnected(bool connected) {
  if (m_over || m_socket == nullptr) return;
  if (!connected) {
    ConnectFailed(m_socket->ConnectError());
    return;
  }
  m_connected();
  const QByteArray query = QueryFrame();
  m_socket->Send(query.constData(), query.size());
  m_socket->flush();
  if (m_timeoutSeconds > 0) m_replyTimer.start(m_timeoutSeconds * 1000);
}

void StatusQuery::OnReceive() {
  if (m_over || m_socket == nullptr) return;
  std::array<char, kFrameSize> bytes{};
  // One read decides the query: fewer than the 8 bytes of a frame are not kept to wait for more,
  // but end it as a short reply.
  const qint64 count = m_socket->Receive(bytes.data(), kFrameSize);
  // A failed read gives a negative count, which must not become the array's length.
  const QByteArray reply(bytes.data(), count > 0 ? static_cast<qsizetype>(count) : 0);
  const ClassifiedReply classified = ClassifyReply(bytes.data(), count);
  if (classified.reply != Reply::Short) {
    End(AnswerOutcome(classified, reply));
    return;
  }
  // The outcome is drawn from the socket before End, which lets the socket go.
  Outcome outcome = ShortReadOutcome(*m_socket, count);
  outcome.reply = reply;
  outcome.state = StateNumber(TransferState::Initial);
  End(outcome);
}

void StatusQuery::OnTimeout() {
  if (m_over) return;
  Outcome outcome = QueryOutcome(Ending::NoReply, {});
  outcome.number = static_cast<std::uint64_t>(m_timeoutSeconds);
  End(outcome);
}

void StatusQuery::ConnectFailed(const ConnectFailure& failure) {
  Outcome outcome = ConnectFailureOutcome(Ending::ConnectFailed, failure);
  outcome.state = StateNumber(TransferState::Initial);
  End(outcome);
}

void StatusQuery::Close() {
  if (m_over) return;
  // Draining needs the connection, so it comes before End. A query still looking up or connecting
  // has nothing to drain and ends at once.
  if (m_socket != nullptr && m_socket->state() == QAbstractSocket::ConnectedState) {
    m_socket->ShutdownAndDrain(CTransfer::kDrainLimitMs);
  }
  End(QueryOutcome(Ending::Closed, {}));
}

void StatusQuery::End(const Outcome& outcome) {
  if (m_over) return;
  // Set before anything else, so that a call coming back in while the connection is dropped, or
  // from the ended callback, returns at once. The callback runs last, when the timer and the
  // socket are already gone.
  m_over = true;
  m_replyTimer.stop();
  // The ending is decided: nothing the router sends from here on is read.
  DropConnection();
  m_ended(outcome);
}

void StatusQuery::DropConnection() {
  if (m_socket == nullptr) return;
  CClntSocket* socket = m_socket;
  // Cleared before the socket is closed, so a handler that runs during the close finds no socket
  // and returns.
  m_socket = nullptr;
  socket->Detach();
  socket->close();
  // The reply handler may be running on behalf of this very socket.
  socket->deleteLater();
}

}  // namespace zentrova
