#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

#include "transfer/CClntSocket.h"
#include "transfer/ExchangeObserver.h"
#include "transfer/Frames.h"
#include "transfer/Operator.h"
#include "transfer/Outcome.h"
#include "transfer/SentImage.h"
#include "transfer/SharedImage.h"

namespace zentrova {

class CClntSocket;

// Where a transfer stands; only the handling of an ack depends on it.
enum class TransferState {
  Initial = 1,          // the query went out: a status reply is due
  SwitchRequested = 2,  // the switch frame went out: an ack, then the router restarts
  SectorRequested = 3,  // the sector frame went out: status 3 is due
  StartRequested = 4,   // the start frame went out: an ack is due
  SendingImage = 5,     // a batch went out: an ack is due
};
// The number of a state, as frame traces and causes show it.
constexpr int StateNumber(TransferState state) { return static_cast<int>(state); }

// What a command hands to the transfer: the prepared image (the commands
// hand their private copy, see PrivateImage) and what the router must be
// told about it. Copying a request copies a reference to the image, never its
// bytes: the routers of a fleet each get a copy of one request.
struct TransferRequest {
  SharedImage image;              // exactly its length in bytes is sent
  QString imagePath;              // its name, for messages
  std::uint32_t imageLength = 0;  // announced in the start frame: the image's length
  bool userModule = false;        // a user module goes to the special sector
  QString userBaseAddress;        // hexadecimal text for the sector frame
};

// How a transfer waits for a connection, for the pause before the reconnect
// and for a batch to be handed to the system. Blocking (the window, one
// router from the command line): the thread waits, and nothing else happens
// meanwhile. InEventLoop (many routers at once): every wait is an event, so
// that transfers sharing one thread never hold each other up.
enum class Waiting { Blocking, InEventLoop };

// A router needs this long to restart in download mode after the switch.
inline constexpr int kReconnectPauseMs = 3000;

// How a transfer behaves, fixed when it is made. The defaults are the
// window's: blocking waits, no bound on a router's silence or its switches.
struct TransferSettings {
  Waiting waiting = Waiting::Blocking;
  // A front end that must not wait forever (the command line): the transfer
  // ends with a clear message and the error ending when no reply came within
  // this many seconds while one is awaited; 0 waits forever.
  int replyTimeoutSeconds = 0;
  // A front end that must not loop forever: the transfer ends when the router
  // asks for download mode more than this many times in one download; 0 sets
  // no limit.
  int switchLimit = 0;
  // The pause before the reconnect; a simulated router restarts at once, and
  // tests shorten it.
  int reconnectPauseMs = kReconnectPauseMs;
  // How long one connection attempt may take.
  int connectTimeoutMs = CClntSocket::kDefaultConnectTimeoutMs;
  // Told of every frame, reply, image batch and connection (nothing when null).
  ExchangeObserver* exchange = nullptr;
};

// How one Start ended, whatever the ending: a connection that could not be
// made, or the ending of the transfer that ran.
struct TransferReport {
  Outcome outcome;                      // Ending::Finished only for "Download finished"
  bool started = false;                 // the query went out on a connection: a transfer ran
  std::uint64_t bytesAcknowledged = 0;  // of the image, by the router's acks
};

// One download into the router: the query, the switch to download mode with
// its reconnect, the confirmation, the start frame and the image in
// acknowledged batches, and every ending. Driven only by the router's
// replies; talks to the person at the screen only through `Operator`.
class CTransfer : public QObject {
  Q_OBJECT
 public:
  explicit CTransfer(Operator& op, TransferSettings settings = {}, QObject* parent = nullptr);
  ~CTransfer() override;

  // Starts a transfer of `request`: connects (asking "Retry?" after each
  // failure) and sends the query frame; the replies drive the rest. Every
  // Start ends in exactly one transferEnded, a connection that could not be
  // made included (Blocking: before Start returns). `host` names the router
  // in the log; `address`, when given, is the IPv4 address it was resolved
  // to, which every connection of this transfer goes to (no second lookup
  // can lead elsewhere).
  void Start(TransferRequest request, const QString& host, int port, const QString& address = {});
  // On only while a user-module transfer runs.
  bool IsUserModule() const { return m_bUserModule; }
  // The length announced for the image of the running (or last) transfer.
  std::uint32_t ImageLength() const { return m_dwImageLength; }

  // Connects (asking "Retry?" after each failure, logging the connecting line). True when
  // connected.
  bool ConnectToRouter(const QString& host, int port);
  // Sends the query frame on the new connection; the replies drive the rest.
  void SendQuery();
  // The orderly close when the window closes or the program is interrupted:
  // shutdown of the send direction, drain (at most 5 s), connection gone;
  // "Download cancelled" is logged when a transfer was running. A transfer
  // still connecting ends too.
  void CloseConnection();
  bool IsConnected() const;
  TransferState m_nTransferState = TransferState::Initial;

  // Why the last connection attempt failed (refused, host not found, no
  // descriptor left, ...).
  ConnectFailure LastConnectError() const;

  // Reads one reply and performs one step; called by the connection's
  // data-available notification.
  void OnSocketReceive();

  static constexpr int kDrainLimitMs = 5000;

 signals:
  // Emitted when the starter's query goes out: from here on a transfer runs.
  void transferStarted();
  // Emitted once for every Start, at its ending: how and why it ended.
  void transferEnded(const zentrova::TransferReport& report);

 private:
  void SendSwitch();
  void SendSectorAddress();
  void ConfirmAndStart();
  void SendBatch();
  // The common ending steps. True when they ended a running transfer (an
  // ending that ran while a box was open may already have done so).
  bool EndTransfer();

  void OnAck();
  void Reconnect();
  // InEventLoop: one connection attempt, whose result arrives as an event.
  void BeginConnect();
  // The socket's attempt at the address, once the host is one.
  void ConnectSocket(CClntSocket* socket);
  // Connects once `deadline` has passed (the pause after the switch).
  void ConnectAfter(QDeadlineTimer deadline);
  void OnConnectFinished(CClntSocket* socket, bool connected);
  // The connection could not be made (after the "Retry?" answers): the
  // first one, or the one after the switch.
  void ConnectFailedEnding();
  void ReconnectFailedEnding();
  // The outcome of a failed connection, with the last attempt's cause.
  Outcome ConnectOutcome(Ending ending) const;
  // Tells the starter how its Start ended, once.
  void Report(const Outcome& outcome);
  // Lets the handed bytes go: waits for them (Blocking) or leaves them to the event loop.
  void HandOver();
  void Finish();
  void StartImage();
  // The connection closed, the boxes of an error ending, then EndTransfer.
  void ErrorEnding(const QStringList& boxes, Outcome outcome);
  void ImageFileEnding(const QString& message, Ending ending);
  Outcome ReplyOutcome(Ending ending, const QByteArray& reply) const;
  Outcome ShortReplyOutcome(const CClntSocket& socket, const QByteArray& reply, qint64 count) const;
  // Lets a reply that is already waiting be handled by the box about to open.
  void DeliverWaitingReplies();
  void SendCommand(const QByteArray& frame);
  // Closes the connection and lets the object go; m_pSocket is null at once.
  void DropConnection();
  void ArmReplyTimer();
  void OnReplyTimeout();
  void Log(const std::string& line);

  Operator& m_op;
  // The hand-off from the command (see TransferRequest).
  QString m_strImagePath;
  std::uint32_t m_dwImageLength = 0;
  bool m_bUserModule = false;
  QString m_strUserBaseAddress;
  CClntSocket* m_pSocket = nullptr;
  CClntSocket* m_connecting = nullptr;  // InEventLoop: the attempt under way
  const TransferSettings m_settings;
  std::array<char, 8> m_reply{};
  SentImage m_fileImage;
  bool m_bLastBatch = false;

  QString m_strHost;  // as given to ConnectToRouter; the reconnect uses them again
  int m_nPort = 0;
  QString m_strAddress;  // the host's resolved address, when the caller resolved it
  QString ConnectTarget() const { return m_strAddress.isEmpty() ? m_strHost : m_strAddress; }
  bool m_owed = false;               // from Start (or a transfer's query) to its report
  bool m_started = false;            // the query of this Start went out
  bool m_running = false;            // from the starter's SendQuery to the ending
  bool m_confirming = false;         // "Permanent write! Continue?" is open
  std::uint64_t m_acknowledged = 0;  // image bytes the router acknowledged in this transfer
  QTimer m_replyTimer;
  int m_switchCount = 0;  // switch frames sent in this download
  ConnectFailure m_lastConnectError;
};

}  // namespace zentrova
