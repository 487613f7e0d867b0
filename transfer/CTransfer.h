#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>

#include "transfer/SentImage.h"
#include "transfer/Operator.h"

namespace zentrova {

class CClntSocket;

// One download into the router: the query, the switch to download mode with
// its reconnect, the confirmation, the start frame and the image in
// acknowledged batches, and every ending. Driven only by the router's
// replies; talks to the person at the screen only through `Operator`.
class CTransfer : public QObject {
  Q_OBJECT
 public:
  explicit CTransfer(Operator& op, QObject* parent = nullptr);
  ~CTransfer() override;

  // The hand-off from a command, read when the transfer needs them.
  QString m_strImagePath;          // file opened when the router acknowledges the start frame
  std::uint32_t m_dwImageLength = 0;
  bool m_bUserModule = false;      // on only for a user-module download
  QString m_strUserBaseAddress;    // hexadecimal text for the sector frame

  // Connects (asking "Retry?" after each failure, logging the connecting line). True when connected.
  bool ConnectToRouter(const QString& host, int port);
  // Sends the query frame on the new connection; the replies drive the rest.
  void SendQuery();
  // The orderly close when the window closes: shutdown of the send direction, drain (at most 5 s), connection gone.
  void CloseConnection();
  bool IsConnected() const;
  int m_nTransferState = 1;        // 1..5 as specified

  // A front end that must not wait forever (the command line): end the transfer with a clear message
  // and the error ending when no reply came within `seconds` while one is awaited; 0 (the default) waits forever.
  void SetReplyTimeout(int seconds);
  // The system's text for the last failed connection attempt (refused, host not found, ...), for the command line.
  QString LastConnectError() const;

  // Reads one reply and performs one step; called by the connection's
  // data-available notification.
  void OnSocketReceive();

  // Transfer states.
  static constexpr int kStateInitial = 1;
  static constexpr int kStateSwitchRequested = 2;
  static constexpr int kStateSectorRequested = 3;
  static constexpr int kStateStartRequested = 4;
  static constexpr int kStateSendingImage = 5;

  static constexpr int kChunkSize = 1024;
  static constexpr unsigned kChunksPerBatch = 64;
  static constexpr int kReconnectPauseMs = 3000;
  static constexpr int kDrainLimitMs = 5000;

 signals:
  // Emitted at every ending of a started transfer; `finished` is true only for "Download finished".
  void transferEnded(bool finished);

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
  void Finish();
  void StartImage();
  // The boxes of an error ending, shown while the connection is still open, then EndTransfer.
  void ErrorEnding(const QStringList& boxes);
  void ImageFileEnding(const QString& what);
  void SendCommand(const QByteArray& frame);
  // Closes the connection and lets the object go; m_pSocket is null at once.
  void DropConnection();
  void ArmReplyTimer();
  void OnReplyTimeout();
  void Log(const std::string& line);

  Operator& m_op;
  CClntSocket* m_pSocket = nullptr;
  std::array<char, 8> m_reply{};
  std::array<char, kChunkSize> m_buffer{};
  SentImage m_fileImage;
  unsigned m_nChunkInBatch = 0;
  bool m_bLastBatch = false;

  QString m_strHost;  // as given to ConnectToRouter; the reconnect uses them again
  int m_nPort = 0;
  bool m_bRunning = false;  // from the starter's SendQuery to the ending
  int m_nEndingDepth = 0;   // inside the boxes of an error ending
  QTimer m_replyTimer;
  int m_nReplyTimeoutSeconds = 0;
  QString m_strLastConnectError;
};

}  // namespace zentrova
