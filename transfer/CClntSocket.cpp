#include "transfer/CClntSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <cerrno>
#include <cstring>
#include <optional>

#include "res/Texts.h"
#include "transfer/CTransfer.h"
#include "transfer/Outcome.h"

namespace zentrova {

namespace {

// How long a send may wait without the system taking a single byte before
// the rest is left to the event loop.
constexpr int kSendStallMs = 1000;
constexpr qint64 kDrainReadSize = 50;
// The attempt of BeginConnect outlasted its time limit (no errno value is negative).
constexpr int kOwnTimeout = -1;

// The errno value behind a socket error of the kinds that have one.
int ErrnoOf(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::SocketResourceError:
      return EMFILE;  // socket() found no descriptor (or no buffer) left
    case QAbstractSocket::ConnectionRefusedError:
      return ECONNREFUSED;
    case QAbstractSocket::SocketTimeoutError:
      return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
      return ENETUNREACH;
    case QAbstractSocket::SocketAccessError:
      return EACCES;
    case QAbstractSocket::AddressInUseError:
      return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return EADDRNOTAVAIL;
    case QAbstractSocket::HostNotFoundError:
      return kErrorHostNotFound;
    default:
      return 0;  // a rare one: its system text says what it is
  }
}

}  // namespace

CClntSocket::CClntSocket(CTransfer* transfer)
    : CClntSocket(transfer, [transfer] { transfer->OnSocketReceive(); }) {}

CClntSocket::CClntSocket(QObject* parent, std::function<void()> received)
    : QTcpSocket(parent), m_received(std::move(received)) {
  connect(this, &QTcpSocket::readyRead, this, &CClntSocket::ScheduleReceive);
  // A close by the router is delivered like data: the handler's read then
  // yields nothing, a short reply.
  connect(this, &QTcpSocket::disconnected, this, &CClntSocket::ScheduleReceive);
}

CClntSocket::~CClntSocket() {
  Detach();
  m_connectWatch.reset();
  if (m_fd >= 0) ::close(m_fd);
}

bool CClntSocket::Create() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    m_connectError = {QString::fromLocal8Bit(std::strerror(errno)), errno};
    return false;
  }
  // Bound to any address, the port chosen only when it connects: a fleet of
  // thousands then never has the system search its ports for one no other
  // socket holds, nor one a recent connection still holds in TIME_WAIT.
  const int deferPort = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &deferPort, sizeof deferPort);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    m_connectError = {QString::fromLocal8Bit(std::strerror(errno)), errno};
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

int CClntSocket::ErrorNumber() const { return ErrnoOf(error()); }

void CClntSocket::RecordConnectError() {
  m_connectError = {errorString(), ErrorNumber()};
  // A timeout of our own: worded as the event loop's attempts word it.
  if (error() == QAbstractSocket::SocketTimeoutError && m_connectTimeoutMs >= 0) {
    m_connectError.seconds = (m_connectTimeoutMs + 999) / 1000;
    m_connectError.text = QString::fromStdString(
        FormatText(Notice::ConnectTimedOut, {std::to_string(m_connectError.seconds)}));
  }
}

std::optional<QHostAddress> Ipv4Literal(const QString& host) {
  QHostAddress address;
  if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol) {
    return std::nullopt;
  }
  return address;
}

std::optional<QHostAddress> Ipv4AddressOf(const QString& host, const QHostInfo& info,
                                          ConnectFailure& failure) {
  for (const QHostAddress& candidate : info.addresses()) {
    if (candidate.protocol() == QAbstractSocket::IPv4Protocol) return candidate;
  }
  const bool found = info.error() == QHostInfo::NoError;
  failure = {found ? QString::fromStdString(FormatText(Notice::NoIpv4Address, {host.toStdString()}))
                   : info.errorString(),
             found ? kErrorNoIpv4Address : kErrorHostNotFound};
  return std::nullopt;
}

void LookUpIpv4(const QString& host, QObject* context,
                const std::function<void(const QString& address)>& found,
                const std::function<void(const ConnectFailure& failure)>& failed) {
  if (Ipv4Literal(host)) {
    found(host);
    return;
  }
  QHostInfo::lookupHost(host, context, [host, found, failed](const QHostInfo& info) {
    ConnectFailure failure;
    if (const std::optional<QHostAddress> address = Ipv4AddressOf(host, info, failure)) {
      found(address->toString());
    } else {
      failed(failure);
    }
  });
}

Outcome ConnectFailureOutcome(Ending ending, const ConnectFailure& failure) {
  Outcome outcome = MakeOutcome(ending);
  outcome.systemText = failure.text;
  outcome.error = failure.error;
  outcome.number = static_cast<std::uint64_t>(failure.seconds);
  return outcome;
}

Outcome ShortReadOutcome(const CClntSocket& socket, qint64 count) {
  if (count <= 0 && (socket.state() != QAbstractSocket::ConnectedState ||
                     socket.error() == QAbstractSocket::RemoteHostClosedError)) {
    return MakeOutcome(Ending::RouterClosed);
  }
  Outcome outcome = MakeOutcome(Ending::ShortReply);
  if (count < 0) {
    outcome.systemText = socket.errorString();
    outcome.error = socket.ErrorNumber();
  }
  return outcome;
}

bool CClntSocket::Connect(const QString& host, quint16 port, int timeoutMs) {
  std::optional<QHostAddress> address = Ipv4Literal(host);
  if (!address) address = Ipv4AddressOf(host, QHostInfo::fromName(host), m_connectError);
  if (!address) return false;
  m_connectTimeoutMs = timeoutMs;
  // The blocking wait reads no notification meanwhile: the socket connects
  // it as its own.
  if (m_fd >= 0) {
    if (!setSocketDescriptor(m_fd, BoundState)) {
      RecordConnectError();
      return false;
    }
    m_fd = -1;
  }
  connectToHost(*address, port);
  if (waitForConnected(timeoutMs)) {
    SetUpConnection();
    return true;
  }
  RecordConnectError();
  abort();
  return false;
}

void CClntSocket::BeginConnect(const QString& address, quint16 port, int timeoutMs,
                               std::function<void(bool)> done) {
  m_connectDone = std::move(done);
  m_connectTimeoutMs = timeoutMs;
  const std::optional<QHostAddress> ipv4 = Ipv4Literal(address);
  if (m_fd < 0 || !ipv4) {
    ConnectFinishedLater(m_fd < 0 ? EBADF : EDESTADDRREQ);
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ipv4->toIPv4Address());
  if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    ConnectFinishedLater(0);
    return;
  }
  if (errno != EINPROGRESS) {
    ConnectFinishedLater(errno);
    return;
  }
  // The attempt is over when the socket can be written to: its SO_ERROR
  // then says how it went.
  m_connectWatch = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
  connect(m_connectWatch.get(), &QSocketNotifier::activated, this, [this] {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    ConnectFinished(error);
  });
  m_connectTimer.setSingleShot(true);
  connect(&m_connectTimer, &QTimer::timeout, this, [this] { ConnectFinished(kOwnTimeout); });
  if (timeoutMs >= 0) m_connectTimer.start(timeoutMs);
}

void CClntSocket::ConnectFinishedLater(int error) {
  QMetaObject::invokeMethod(
      this, [this, error] { ConnectFinished(error); }, Qt::QueuedConnection);
}

void CClntSocket::ConnectFinished(int error) {
  if (!m_connectDone) return;  // only the first word on the attempt counts
  m_connectTimer.stop();
  m_connectWatch.reset();
  const std::function<void(bool)> done = std::move(m_connectDone);
  m_connectDone = nullptr;
  bool connected = false;
  if (error == 0) {
    connected = setSocketDescriptor(m_fd, ConnectedState);
    if (connected) {
      m_fd = -1;
      SetUpConnection();
    } else {
      RecordConnectError();
    }
  } else if (error == kOwnTimeout) {
    // A timeout of our own, worded as the blocking attempt words it.
    m_connectError.error = ETIMEDOUT;
    m_connectError.seconds = (m_connectTimeoutMs + 999) / 1000;
    m_connectError.text = QString::fromStdString(
        FormatText(Notice::ConnectTimedOut, {std::to_string(m_connectError.seconds)}));
  } else {
    m_connectError = {QString::fromLocal8Bit(std::strerror(error)), error};
  }
  if (!connected && m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  // Reported from the event loop, never from inside a socket call.
  QMetaObject::invokeMethod(
      this, [done, connected] { done(connected); }, Qt::QueuedConnection);
}

void CClntSocket::SetUpConnection() {
  // Stop-and-wait: the last small piece of a batch or a command frame must
  // not sit waiting for the router's delayed acknowledgement.
  setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // A router has at most a reply or two to say before the tool answers; a
  // peer that floods the connection is held by TCP's flow control rather
  // than buffered without end.
  setReadBufferSize(kReadBufferLimit);
}

void CClntSocket::Send(const char* data, qint64 size) {
  if (size <= 0 || state() != ConnectedState) return;
  // Whatever the system takes at once goes straight from the caller's bytes
  // (an image's batch is 64 KiB: usually all of it), never copied into the
  // socket's own buffer; the rest is buffered behind it, in order.
  if (bytesToWrite() == 0) {
    const ssize_t sent = ::send(static_cast<int>(socketDescriptor()), data,
                                static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data += sent;
      size -= sent;
    }
  }
  if (size > 0) write(data, size);  // WaitSent hands it over in large writes
}

void CClntSocket::WaitSent() {
  while (bytesToWrite() > 0 && state() == ConnectedState) {
    if (!waitForBytesWritten(kSendStallMs)) break;
  }
}

qint64 CClntSocket::Receive(char* data, qint64 max) {
  if (!isOpen()) return -1;
  return read(data, max);
}

void CClntSocket::NotifyIfDataWaiting() {
  if (!m_detached && bytesAvailable() > 0) ScheduleReceive();
}

void CClntSocket::Detach() {
  m_detached = true;
  disconnect(this, nullptr, this, nullptr);
  // An attempt still under way says nothing more either.
  m_connectWatch.reset();
  m_connectTimer.stop();
  m_connectDone = nullptr;
}

void CClntSocket::ShutdownAndDrain(int limitMs) {
  Detach();
  WaitSent();
  if (state() == ConnectedState) ::shutdown(static_cast<int>(socketDescriptor()), SHUT_WR);
  const QDeadlineTimer deadline(limitMs);
  char scrap[kDrainReadSize];
  for (;;) {
    while (bytesAvailable() > 0 && read(scrap, kDrainReadSize) > 0) {
    }
    if (state() != ConnectedState || deadline.hasExpired()) return;
    if (!waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return;
  }
}

void CClntSocket::ScheduleReceive() {
  if (m_detached || m_notifyPending) return;
  m_notifyPending = true;
  QMetaObject::invokeMethod(this, &CClntSocket::OnReceive, Qt::QueuedConnection);
}

void CClntSocket::OnReceive() {
  m_notifyPending = false;
  if (m_detached) return;
  // Only when a byte is waiting or the connection has ended, as the socket
  // layer reports a read event.
  if (bytesAvailable() == 0 && state() == ConnectedState) return;
  m_received();
}

}  // namespace zentrova
