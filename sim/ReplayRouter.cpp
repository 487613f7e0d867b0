/*
 * Plays the router's side of one recorded exchange to a real tool and checks the tool's side
 * against the recording. Bytes from the socket gather in a buffer, and Advance works through the
 * connection's events: what the tool sent must match, and a recorded reply is written after its
 * pause by way of the timer. When the events are used up, the connection ends by the side the
 * recording names, and the next recorded one is awaited. The first mismatch goes to Depart, which
 * stops everything; both outcomes meet in Finish, which reports once. One connection is played at
 * a time.
 */
#include "sim/ReplayRouter.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>

namespace zentrova {

namespace {

// A timer runs at most a day at a time; a longer pause is several runs.
constexpr double kLongestTimerMs = 24.0 * 3600 * 1000;

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

QString Describe(const CaptureEvent& event) {
  switch (event.kind) {
    case CaptureEvent::Kind::Sent:
      return QStringLiteral("the frame %1").arg(Hex(event.bytes));
    case CaptureEvent::Kind::Received:
      return QStringLiteral("the reply %1").arg(Hex(event.bytes));
    case CaptureEvent::Kind::Batch:
      return QStringLiteral("an image batch of %1 bytes").arg(event.length);
  }
  return {};
}

}  // namespace

// `chained` chooses how BatchMatches reads the recorded hashes. A speed that is not above 0
// becomes 1, the recorded pace, so Pause never divides by zero.
ReplayRouter::ReplayRouter(CaptureRouter recording, double speed, bool chained, QObject* parent)
    : QObject(parent),
      m_recording(std::move(recording)),
      m_speed(speed > 0 ? speed : 1.0),
      m_chained(chained),
      m_server(new QTcpServer(this)) {
  // One shot per start: OnTimer decides whether to run it again or take the waiting step.
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &ReplayRouter::OnTimer);
  connect(m_server, &QTcpServer::newConnection, this, &ReplayRouter::OnNewConnection);
}

bool ReplayRouter::Listen(const QHostAddress& address, quint16 port) {
  return m_server->listen(address, port);
}

QString ReplayRouter::ErrorString() const { return m_server->errorString(); }

quint16 ReplayRouter::Port() const { return m_server->serverPort(); }

// Both numbers count from 1, while the fields count from 0.
QString ReplayRouter::Place() const {
  return QStringLiteral("connection %1, event %2").arg(m_connection + 1).arg(m_event + 1);
}

void ReplayRouter::OnNewConnection() {
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
    // Once the replay is over, late connections are dropped without a word, as the result is
    // already reported.
    if (m_over) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    if (m_socket != nullptr || m_connection >= m_recording.connections.size()) {
      socket->abort();
      socket->deleteLater();
      // With connection 1 still open, m_connection is 0 and the surplus one is the second, hence
      // the extra 1. Without an open one, m_connection already counts those finished.
      Depart(QStringLiteral("the tool opened connection %1; the recording has %2")
                 .arg(m_connection + 1 + (m_socket != nullptr ? 1 : 0))
                 .arg(m_recording.connections.size()));
      return;
    }
    m_socket = socket;
    socket->setParent(this);
    // Turns off the delay TCP may add to small writes, which would shift the replies away from
    // their recorded times.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &ReplayRouter::OnData);
    connect(socket, &QTcpSocket::disconnected, this, &ReplayRouter::OnClosed);
    // Event position, recorded clock, buffer and running hash all belong to one connection and
    // start anew with each.
    m_event = 0;
    m_lastSeconds = 0;
    m_buffer.clear();
    m_sent.Reset();
    emit stage(QStringLiteral("[%1] connection from the tool").arg(m_connection + 1));
    // Needed before any byte arrives, since a recording may start with the router's reply.
    Advance();
  }
}

void ReplayRouter::OnData() {
  if (m_socket == nullptr) return;
  m_buffer += m_socket->readAll();
  Advance();
}

// Plays the connection's events as far as the tool's bytes allow.
void ReplayRouter::Advance() {
  // While a pause runs, its step is the next thing due. New bytes wait in the buffer, and the step
  // itself calls Advance again; going on here would start a second pause over the first.
  if (m_over || m_socket == nullptr || m_timer.isActive()) return;
  const std::vector<CaptureEvent>& events = Connection().events;
  while (m_event < events.size()) {
    const CaptureEvent& event = events[m_event];
    if (event.kind == CaptureEvent::Kind::Received) {
      // The pause is the distance between recorded times: after an event at 2.0 s, a reply at 3.5
      // s waits 1.5 s, or 0.5 s at speed 3.
      Pause(event.seconds - m_lastSeconds, &ReplayRouter::PlayReply);
      return;
    }
    const qsizetype needed = event.kind == CaptureEvent::Kind::Sent
                                 ? event.bytes.size()
                                 : static_cast<qsizetype>(event.length);
    // TCP may cut or join what the tool writes, so an event is compared only when all its bytes
    // are there. Nothing is consumed until then.
    if (m_buffer.size() < needed) return;
    const QByteArray taken = m_buffer.left(needed);
    m_buffer.remove(0, needed);
    if (event.kind == CaptureEvent::Kind::Sent && taken != event.bytes) {
      Depart(QStringLiteral("%1: the tool sent the frame %2 where the recording has %3")
                 .arg(Place(), Hex(taken), Hex(event.bytes)));
      return;
    }
    if (event.kind == CaptureEvent::Kind::Batch && !BatchMatches(taken, event.sha256)) {
      Depart(QStringLiteral("%1: the tool sent another image batch of %2 bytes (its SHA-256 "
                            "differs from the recording's)")
                 .arg(Place())
                 .arg(needed));
      return;
    }
    emit stage(QStringLiteral("[%1] %2 as recorded").arg(m_connection + 1).arg(Describe(event)));
    // The recorded time, not the real one: the next pause is measured from it, however long the
    // tool took.
    m_lastSeconds = event.seconds;
    ++m_event;
  }
  EndConnection();
}

void ReplayRouter::PlayReply() {
  if (m_over || m_socket == nullptr) return;
  // Still the event that Advance stopped at, since m_event does not move while the timer runs.
  const CaptureEvent& event = Connection().events[m_event];
  m_socket->write(event.bytes);
  emit stage(QStringLiteral("[%1] %2 replied").arg(m_connection + 1).arg(Describe(event)));
  m_lastSeconds = event.seconds;
  ++m_event;
  Advance();
}

// Every event of the connection was played: the router closes it after the
// recorded pause, or waits for the tool to close it, as recorded.
void ReplayRouter::EndConnection() {
  // Runs again when bytes arrive after the last event, because OnData comes back here through
  // Advance; such bytes have no counterpart in the recording.
  if (!m_buffer.isEmpty()) {
    Depart(QStringLiteral("connection %1: the tool sent %2 bytes after the recorded ones")
               .arg(m_connection + 1)
               .arg(m_buffer.size()));
    return;
  }
  if (Connection().end != CaptureConnection::End::Router) return;  // OnClosed ends it
  Pause(Connection().endSeconds - m_lastSeconds, &ReplayRouter::CloseAsRecorded);
}

void ReplayRouter::CloseAsRecorded() {
  if (m_socket == nullptr) return;
  emit stage(QStringLiteral("[%1] closed by the router, as recorded").arg(m_connection + 1));
  // The field is cleared and the signals are cut before the close, so that OnClosed does not see
  // it and count the connection a second time.
  QTcpSocket* socket = std::exchange(m_socket, nullptr);
  socket->disconnect(this);
  socket->disconnectFromHost();
  socket->deleteLater();
  ++m_connection;
  if (m_connection == m_recording.connections.size()) Finish(true);
}

// With chaining, the recorded hash of a batch covers all batches of the connection so far: after
// batches A and B, the second hash is that of A followed by B. So each batch must be added once
// and in order. Without chaining, a batch is hashed alone.
bool ReplayRouter::BatchMatches(const QByteArray& taken, const QByteArray& sha256) {
  if (!m_chained) return Sha256::HexOf(taken) == sha256;
  m_sent.Add(taken);  // the hash goes on after its result
  return m_sent.HexResult() == sha256;
}

// The recorded pause divided by the speed; in milliseconds it may pass what
// one run of a timer holds, so it is waited for a day at a time.
void ReplayRouter::Pause(double recordedSeconds, void (ReplayRouter::*then)()) {
  // Recorded times that run backwards give a negative distance, which counts as no pause.
  m_pauseLeftMs = std::max(0.0, recordedSeconds) / m_speed * 1000.0;
  m_afterPause = then;
  StartTimer();  // even for no pause: the step comes from the event loop, never from here
}

void ReplayRouter::StartTimer() {
  const double run = std::min(m_pauseLeftMs, kLongestTimerMs);
  m_pauseLeftMs -= run;
  // The cap keeps the value within an int: 30 days at speed 1 are 2,592,000,000 ms, more than the
  // 2,147,483,647 an int holds, and become 30 runs of 86,400,000 ms.
  m_timer.start(static_cast<int>(std::lround(run)));
}

void ReplayRouter::OnTimer() {
  if (m_pauseLeftMs > 0) {
    StartTimer();
    return;
  }
  // The step is taken out before it is called, because it may set the next one: PlayReply leads
  // through Advance to Pause. Clearing it afterwards would lose that step.
  if (m_afterPause != nullptr) (this->*std::exchange(m_afterPause, nullptr))();
}

void ReplayRouter::OnClosed() {
  if (m_socket == nullptr || m_over) return;
  // Takes in what is left unread, so that surplus bytes sent just before the close are noticed.
  m_buffer += m_socket->readAll();
  const std::vector<CaptureEvent>& events = Connection().events;
  // The close fits only when every event was played, no byte is left over, the recording has the
  // tool closing and no step of the router is waiting.
  if (m_event < events.size() || !m_buffer.isEmpty() ||
      Connection().end != CaptureConnection::End::Tool || m_timer.isActive()) {
    const QString next =
        m_event < events.size() ? Describe(events[m_event]) : QStringLiteral("the router's close");
    Depart(QStringLiteral("%1: the tool closed the connection where the recording goes on "
                          "with %2")
               .arg(Place(), next));
    return;
  }
  emit stage(QStringLiteral("[%1] closed by the tool, as recorded").arg(m_connection + 1));
  QTcpSocket* socket = std::exchange(m_socket, nullptr);
  socket->deleteLater();
  ++m_connection;
  if (m_connection == m_recording.connections.size()) Finish(true);
}

void ReplayRouter::Depart(const QString& where) {
  // The first departure is the one reported; whatever follows from stopping is ignored.
  if (m_over) return;
  emit stage(QStringLiteral("the tool left the recording: ") + where);
  if (m_socket != nullptr) {
    m_socket->disconnect(this);  // its close is this stop's, not another departure
    m_socket->abort();
  }
  Finish(false);
}

void ReplayRouter::Finish(bool followed) {
  if (m_over) return;
  // Set before the signals go out, so a handler that leads back here finds the replay over.
  // `ended` is thus sent once per router, which RunReplay's count depends on.
  m_over = true;
  // Drops a reply or close still waiting for its pause.
  m_timer.stop();
  if (followed) emit stage(QStringLiteral("replay complete: the tool followed the recording"));
  emit ended(followed);
}

}  // namespace zentrova
