#include "transfer/CTransfer.h"

#include <QHostInfo>
#include <algorithm>

#include "res/Texts.h"
#include "transfer/CClntSocket.h"
#include "transfer/Frames.h"

namespace zentrova {

namespace {

QString Text(int id) { return QString::fromStdString(FormatString1(id)); }

constexpr std::uint64_t kKilobyte = 1024;

// A negative bound is none, as 0 is.
TransferSettings Checked(TransferSettings settings) {
  settings.replyTimeoutSeconds = std::max(settings.replyTimeoutSeconds, 0);
  settings.switchLimit = std::max(settings.switchLimit, 0);
  return settings;
}

}  // namespace

CTransfer::CTransfer(Operator& op, TransferSettings settings, QObject* parent)
    : QObject(parent), m_op(op), m_settings(Checked(settings)) {
  m_replyTimer.setSingleShot(true);
  connect(&m_replyTimer, &QTimer::timeout, this, &CTransfer::OnReplyTimeout);
}

CTransfer::~CTransfer() {
  if (m_pSocket != nullptr) {
    m_pSocket->Detach();
    delete m_pSocket;
    m_pSocket = nullptr;
  }
}

bool CTransfer::IsConnected() const { return m_pSocket != nullptr; }

ConnectFailure CTransfer::LastConnectError() const { return m_lastConnectError; }

void CTransfer::Log(const std::string& line) { m_op.AppendLog(QString::fromStdString(line)); }

void CTransfer::Start(TransferRequest request, const QString& host, int port,
                      const QString& address) {
  m_owed = true;
  m_started = false;
  m_acknowledged = 0;
  m_nTransferState = TransferState::Initial;
  m_strAddress = address;
  m_fileImage.Hold(std::move(request.image));
  m_strImagePath = request.imagePath;
  m_dwImageLength = request.imageLength;
  m_bUserModule = request.userModule;
  m_strUserBaseAddress = request.userBaseAddress;
  if (m_settings.waiting == Waiting::InEventLoop) {
    m_strHost = host;
    m_nPort = port;
    BeginConnect();
    return;
  }
  if (!ConnectToRouter(host, port)) {
    if (m_owed) ConnectFailedEnding();
    return;
  }
  SendQuery();
}

bool CTransfer::ConnectToRouter(const QString& host, int port) {
  DropConnection();
  m_strHost = host;
  m_nPort = port;
  const bool portValid = port >= 0 && port <= static_cast<int>(kMaxPort);
  for (;;) {
    auto* socket = new CClntSocket(this);
    if (!socket->Create()) {
      m_lastConnectError = socket->ConnectError();
      delete socket;
      m_op.ShowWarning(Text(IDS_ERROR_SOCKET));
      return false;
    }
    if (portValid &&
        socket->Connect(ConnectTarget(), static_cast<quint16>(port), m_settings.connectTimeoutMs)) {
      m_pSocket = socket;
      if (m_settings.exchange != nullptr) m_settings.exchange->ConnectionMade();
      Log(ConnectingLine(host.toStdString()));
      m_op.OnStep(TransferStep::Connected, 0);
      return true;
    }
    m_lastConnectError = portValid ? socket->ConnectError()
                                   : ConnectFailure{QString::fromStdString(FormatText(
                                         Notice::PortOutOfRange, {std::to_string(port)}))};
    delete socket;
    if (!m_op.AskYesNo(Text(IDS_RETRY))) return false;
  }
}

void CTransfer::SendQuery() {
  if (m_pSocket == nullptr) return;
  if (!m_running) {
    // A new transfer: nothing of the previous one carries over.
    m_running = true;
    m_owed = true;
    m_started = true;
    m_acknowledged = 0;
    m_nTransferState = TransferState::Initial;
    m_bLastBatch = false;
    m_switchCount = 0;
    emit transferStarted();
  }
  SendCommand(QueryFrame());
}

void CTransfer::SendCommand(const QByteArray& frame) {
  if (m_pSocket == nullptr) return;
  m_op.OnFrame(true, frame, StateNumber(m_nTransferState));
  if (m_settings.exchange != nullptr) m_settings.exchange->FrameSent(frame);
  m_pSocket->Send(frame.constData(), frame.size());
  HandOver();
  ArmReplyTimer();
}

void CTransfer::HandOver() {
  if (m_settings.waiting == Waiting::Blocking) {
    m_pSocket->WaitSent();
  } else {
    m_pSocket->flush();
  }
}

void CTransfer::BeginConnect() {
  DropConnection();
  auto* socket = new CClntSocket(this);
  m_connecting = socket;
  // A name is looked up before the socket is made (a socket made beforehand
  // would report an error of its own while it waits), and its address is
  // kept: the reconnection after the switch goes to the same router.
  LookUpIpv4(
      ConnectTarget(), socket,
      [this, socket](const QString& address) {
        if (socket != m_connecting) return;  // an attempt given up meanwhile
        m_strAddress = address;
        ConnectSocket(socket);
      },
      [this, socket](const ConnectFailure& failure) {
        if (socket != m_connecting) return;
        m_lastConnectError = failure;
        OnConnectFinished(socket, false);
      });
}

void CTransfer::ConnectSocket(CClntSocket* socket) {
  const bool portValid = m_nPort >= 0 && m_nPort <= static_cast<int>(kMaxPort);
  if (!portValid || !socket->Create()) {
    const ConnectFailure error = portValid
                                     ? socket->ConnectError()
                                     : ConnectFailure{QString::fromStdString(FormatText(
                                           Notice::PortOutOfRange, {std::to_string(m_nPort)}))};
    QMetaObject::invokeMethod(
        this,
        [this, socket, error] {
          m_lastConnectError = error;
          OnConnectFinished(socket, false);
        },
        Qt::QueuedConnection);
    return;
  }
  socket->BeginConnect(ConnectTarget(), static_cast<quint16>(m_nPort), m_settings.connectTimeoutMs,
                       [this, socket](bool connected) {
                         if (!connected) m_lastConnectError = socket->ConnectError();
                         OnConnectFinished(socket, connected);
                       });
}

void CTransfer::OnConnectFinished(CClntSocket* socket, bool connected) {
  if (socket != m_connecting) return;  // an attempt given up meanwhile
  m_connecting = nullptr;
  if (connected) {
    m_pSocket = socket;
    if (m_settings.exchange != nullptr) m_settings.exchange->ConnectionMade();
    Log(ConnectingLine(m_strHost.toStdString()));
    m_op.OnStep(TransferStep::Connected, 0);
    SendQuery();
    return;
  }
  socket->deleteLater();
  const bool retry = m_op.AskYesNo(Text(IDS_RETRY));
  if (!m_owed) return;  // closed while the question was open
  if (retry) {
    BeginConnect();
  } else if (m_running) {
    ReconnectFailedEnding();
  } else {
    ConnectFailedEnding();
  }
}

void CTransfer::ConnectFailedEnding() {
  // No transfer ran: the image goes, the Download button comes back.
  m_fileImage.Close();
  m_bUserModule = false;
  const Outcome outcome = ConnectOutcome(Ending::ConnectFailed);
  m_op.ShowFailure(Text(IDS_CONNECT_ERROR), outcome);
  m_op.EnableDownload(true);
  Report(outcome);
}

Outcome CTransfer::ConnectOutcome(Ending ending) const {
  return ConnectFailureOutcome(ending, m_lastConnectError);
}

void CTransfer::Report(const Outcome& outcome) {
  if (!m_owed) return;
  m_owed = false;
  emit transferEnded(TransferReport{outcome, m_started, m_acknowledged});
}

void CTransfer::OnSocketReceive() {
  CClntSocket* socket = m_pSocket;
  if (socket == nullptr) return;
  m_replyTimer.stop();

  const qint64 count = socket->Receive(m_reply.data(), kFrameSize);
  const QByteArray bytes(m_reply.data(), count > 0 ? static_cast<int>(count) : 0);
  m_op.OnFrame(false, bytes, StateNumber(m_nTransferState));
  if (m_settings.exchange != nullptr) m_settings.exchange->ReplyRead(bytes);
  const ClassifiedReply reply = ClassifyReply(m_reply.data(), count);
  switch (reply.reply) {
    case Reply::Short:
      ErrorEnding({Text(IDS_ERROR_TOOMANY)}, ShortReplyOutcome(*socket, bytes, count));
      break;
    case Reply::Ack:
      OnAck();
      break;
    case Reply::Status1:
      SendSwitch();
      break;
    case Reply::Status2:
      if (m_bUserModule) {
        SendSectorAddress();
      } else {
        ConfirmAndStart();
      }
      break;
    case Reply::Status3:
      ConfirmAndStart();
      break;
    case Reply::UnknownStatus:
      ErrorEnding({Text(IDS_ERROR_CHECK_CODE)}, ReplyOutcome(Ending::UnknownStatus, bytes));
      break;
    case Reply::Nak: {
      Outcome outcome = ReplyOutcome(Ending::Nak, bytes);
      outcome.nakCode = reply.nakCode;
      if (reply.nakKind == NakKind::DialInUse) {
        ErrorEnding({Text(IDS_NAK_DIAL), QString::fromUtf8(kDialError)}, outcome);
      } else {
        ErrorEnding({Text(NakMessageId(reply.nakKind))}, outcome);
      }
      break;
    }
    case Reply::UnknownClass:
      ErrorEnding({Text(IDS_ERROR_CMD_CODE)}, ReplyOutcome(Ending::UnknownClass, bytes));
      break;
  }
  // Two replies may have come in one segment: the second one is not
  // announced again by the socket.
  if (m_pSocket == socket) socket->NotifyIfDataWaiting();
}

void CTransfer::OnAck() {
  switch (m_nTransferState) {
    case TransferState::SwitchRequested:
      Reconnect();
      return;
    case TransferState::StartRequested:
      m_nTransferState = TransferState::SendingImage;
      StartImage();
      return;
    case TransferState::SendingImage:
      m_acknowledged = m_fileImage.Position();
      m_op.OnStep(TransferStep::BatchAcknowledged, m_acknowledged);
      if (m_bLastBatch) {
        Finish();
      } else {
        Log(LogLine(LoadString(IDS_64K_SENT)));
        SendBatch();
      }
      return;
    case TransferState::Initial:
    case TransferState::SectorRequested:
      // The router should have sent a status.
      ErrorEnding({Text(IDS_WARN_RETCODE)}, ReplyOutcome(Ending::UnexpectedAck, AckFrame()));
      return;
  }
}

void CTransfer::SendSwitch() {
  if (m_settings.switchLimit > 0 && ++m_switchCount > m_settings.switchLimit) {
    Outcome outcome = MakeOutcome(Ending::TooManySwitches);
    outcome.state = StateNumber(m_nTransferState);
    outcome.number = static_cast<std::uint64_t>(m_switchCount);
    ErrorEnding({QString::fromStdString(
                    FormatText(Notice::TooManySwitches, {std::to_string(m_settings.switchLimit)}))},
                outcome);
    return;
  }
  m_nTransferState = TransferState::SwitchRequested;
  Log(LogLine(LoadString(IDS_DOWNLOAD_MODE)));
  SendCommand(SwitchFrame());
  m_op.OnStep(TransferStep::SwitchRequested, 0);
}

void CTransfer::SendSectorAddress() {
  const QByteArray frame = SectorFrame(m_strUserBaseAddress);
  m_nTransferState = TransferState::SectorRequested;
  Log(std::string(kSpecialSectorLine));
  SendCommand(frame);
}

void CTransfer::DeliverWaitingReplies() {
  if (m_pSocket != nullptr) m_pSocket->NotifyIfDataWaiting();
}

void CTransfer::ConfirmAndStart() {
  // A router that repeats its status while the question is open is answered
  // by that one question: a second one inside it would nest a box per reply.
  if (m_confirming) return;
  const QByteArray frame = StartFrame(m_dwImageLength);
  DeliverWaitingReplies();
  m_confirming = true;
  const bool confirmed = m_op.AskOkCancel(Text(IDS_PERMANENT_WRITE));
  m_confirming = false;
  // A reply handled while the box was open may have ended the transfer.
  if (m_pSocket == nullptr) return;
  if (!confirmed) {
    const Outcome outcome = MakeOutcome(Ending::Cancelled);
    m_op.SetCause(outcome);
    if (EndTransfer()) {
      Log(LogLine(LoadString(IDS_DOWNLOAD_CANCELLED)));
      Report(outcome);
    }
    return;
  }
  m_nTransferState = TransferState::StartRequested;
  Log(LogLine(LoadString(IDS_DOWNLOAD_START)));
  m_bLastBatch = false;
  SendCommand(frame);
  m_op.OnStep(TransferStep::StartRequested, 0);
}

void CTransfer::StartImage() {
  // What is sent is exactly the file (or the bytes) handed over, and only if
  // it still has the length announced.
  if (!m_fileImage.CheckUnchanged()) {
    ImageFileEnding(m_fileImage.ErrorText(), Ending::ImageChanged);
    return;
  }
  SendBatch();
}

void CTransfer::SendBatch() {
  // The batch's chunks lie one after another in the image: they go out in
  // one hand-over, read once and never copied on the way (the router sees
  // the same bytes in the same order).
  const std::uint64_t start = m_fileImage.Position();
  const std::optional<std::span<const char>> batch =
      m_fileImage.Next(std::size_t{kChunkSize} * kChunksPerBatch);
  if (!batch) {
    ImageFileEnding(m_fileImage.ErrorText(), Ending::ImageReadFailed);
    return;
  }
  for (std::size_t at = 0; at < batch->size(); at += kChunkSize) {
    const std::span<const char> chunk =
        batch->subspan(at, std::min<std::size_t>(kChunkSize, batch->size() - at));
    if (m_settings.exchange != nullptr)
      m_settings.exchange->ImageSent(chunk.data(), static_cast<std::int64_t>(chunk.size()));
    m_op.OnProgress(start + at + chunk.size(), m_dwImageLength);
  }
  m_bLastBatch = m_fileImage.Position() >= m_fileImage.Length();
  if (m_pSocket == nullptr) return;
  m_pSocket->Send(batch->data(), static_cast<qint64>(batch->size()));
  if (m_settings.exchange != nullptr) m_settings.exchange->BatchSent();
  HandOver();
  ArmReplyTimer();
}

void CTransfer::Reconnect() {
  DropConnection();
  if (m_settings.waiting == Waiting::InEventLoop) {
    ConnectAfter(QDeadlineTimer(m_settings.reconnectPauseMs, Qt::PreciseTimer));
    return;
  }
  m_op.Pause(m_settings.reconnectPauseMs);
  if (!m_running) return;  // the window closed meanwhile
  if (ConnectToRouter(m_strHost, m_nPort)) {
    SendQuery();
    return;
  }
  ReconnectFailedEnding();
}

void CTransfer::ConnectAfter(QDeadlineTimer deadline) {
  // A router still restarting may refuse or mishandle an early connection:
  // the pause is never cut short. A precise timer, and a deadline that is
  // checked when it fires, since a timer may still fire a little early.
  const qint64 nanoseconds = std::max<qint64>(deadline.remainingTimeNSecs(), 0);
  const int milliseconds = static_cast<int>((nanoseconds + 999'999) / 1'000'000);
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, this, [this, deadline] {
    if (!m_running) return;  // closed meanwhile
    if (!deadline.hasExpired()) {
      ConnectAfter(deadline);
      return;
    }
    BeginConnect();
  });
}

void CTransfer::ReconnectFailedEnding() {
  if (!m_running) return;  // closed while "Retry?" was open
  Outcome outcome = ConnectOutcome(Ending::ReconnectFailed);
  outcome.state = StateNumber(m_nTransferState);
  m_op.ShowFailure(Text(IDS_CONNECT_ERROR), outcome);
  if (EndTransfer()) Report(outcome);
}

void CTransfer::Finish() {
  // The kilobytes actually sent, rounded up.
  const std::uint64_t sent = m_fileImage.Position();
  Log(KilobytesLine(static_cast<std::uint32_t>((sent + kKilobyte - 1) / kKilobyte)));
  DropConnection();
  m_fileImage.Close();
  m_op.ShowNotice(Text(IDS_FINISHED_BOX));
  Log(LogLine(LoadString(IDS_FINISHED_LOG)));
  Outcome outcome = MakeOutcome(Ending::Finished);
  outcome.state = StateNumber(m_nTransferState);
  if (EndTransfer()) Report(outcome);
}

void CTransfer::ErrorEnding(const QStringList& boxes, Outcome outcome) {
  m_replyTimer.stop();
  if (outcome.state == 0) outcome.state = StateNumber(m_nTransferState);
  // The ending is decided: nothing the router sends from here on is read.
  // The boxes below run nested event loops, and a reply handled inside one
  // would end the transfer again and open the next box inside it; a router
  // that streams junk would nest them until the stack runs out.
  DropConnection();
  // The last box explains the ending; a box before it only says what it says.
  for (qsizetype i = 0; i + 1 < boxes.size(); ++i) m_op.ShowWarning(boxes[i]);
  m_op.ShowFailure(boxes.constLast(), outcome);
  if (EndTransfer()) Report(outcome);
}

void CTransfer::ImageFileEnding(const QString& message, Ending ending) {
  Outcome outcome = MakeOutcome(ending);
  outcome.path = m_strImagePath;
  outcome.systemText = message;
  outcome.error = m_fileImage.Error();
  ErrorEnding({QStringLiteral("%1 (%2)").arg(message, m_strImagePath)}, outcome);
}

Outcome CTransfer::ReplyOutcome(Ending ending, const QByteArray& reply) const {
  Outcome outcome = MakeOutcome(ending);
  outcome.reply = reply;
  outcome.state = StateNumber(m_nTransferState);
  return outcome;
}

Outcome CTransfer::ShortReplyOutcome(const CClntSocket& socket, const QByteArray& reply,
                                     qint64 count) const {
  Outcome outcome = ShortReadOutcome(socket, count);
  outcome.reply = reply;
  outcome.state = StateNumber(m_nTransferState);
  return outcome;
}

bool CTransfer::EndTransfer() {
  DropConnection();
  m_fileImage.Close();
  m_bUserModule = false;
  m_replyTimer.stop();
  if (!m_running) return false;
  m_running = false;
  m_op.EnableDownload(true);
  return true;
}

void CTransfer::CloseConnection() {
  if (m_pSocket != nullptr) {
    m_pSocket->ShutdownAndDrain(kDrainLimitMs);
    DropConnection();
  }
  Outcome outcome = MakeOutcome(Ending::Closed);
  outcome.state = StateNumber(m_nTransferState);
  if (EndTransfer()) {
    Log(LogLine(LoadString(IDS_DOWNLOAD_CANCELLED)));
  } else if (m_owed) {
    // A connection still being made: no transfer ran, and none will.
    m_op.EnableDownload(true);
  }
  Report(outcome);
}

void CTransfer::DropConnection() {
  if (m_connecting != nullptr) {
    m_connecting->Detach();
    m_connecting->abort();
    m_connecting->deleteLater();
    m_connecting = nullptr;
  }
  if (m_pSocket == nullptr) return;
  CClntSocket* socket = m_pSocket;
  m_pSocket = nullptr;
  if (m_settings.exchange != nullptr) m_settings.exchange->ConnectionClosed();
  socket->Detach();
  socket->close();
  // The handler may be running on behalf of this very socket.
  socket->deleteLater();
}

void CTransfer::ArmReplyTimer() {
  if (m_settings.replyTimeoutSeconds > 0 && m_pSocket != nullptr) {
    m_replyTimer.start(m_settings.replyTimeoutSeconds * 1000);
  }
}

void CTransfer::OnReplyTimeout() {
  if (m_pSocket == nullptr || !m_running) return;
  Outcome outcome = MakeOutcome(Ending::NoReply);
  outcome.number = static_cast<std::uint64_t>(m_settings.replyTimeoutSeconds);
  ErrorEnding({QString::fromStdString(
                  FormatText(Notice::NoReply, {std::to_string(m_settings.replyTimeoutSeconds)}))},
              outcome);
}

}  // namespace zentrova
