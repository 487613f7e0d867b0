#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include "transfer/Capture.h"
#include "transfer/Sha256.h"

class QTcpServer;
class QTcpSocket;

namespace zentrova {

// One router of a capture, played back on a listening socket: the same
// replies, in the same order, after the same frames and image batches, with
// the same closes and silences, the recorded time between them divided by
// `speed` (however long it is). Batches are compared by their digests: of
// every image byte of the connection up to the batch's end when `chained`
// (a capture of version 2), of the batch alone otherwise (version 1). When the tool does anything
// the recording did not see (another frame, another batch, a connection too many, a close too
// early), the replay stops and says where the tool left the recording.
class ReplayRouter : public QObject {
  Q_OBJECT
 public:
  ReplayRouter(CaptureRouter recording, double speed, bool chained, QObject* parent = nullptr);

  bool Listen(const QHostAddress& address, quint16 port);
  QString ErrorString() const;
  quint16 Port() const;
  QString Name() const { return m_recording.router; }

 signals:
  // One line per step, for the program's standard output.
  void stage(const QString& line);
  // The replay is over: `followed` when the tool kept to the whole recording.
  void ended(bool followed);

 private:
  void OnNewConnection();
  void OnData();
  void OnClosed();
  void Advance();
  void PlayReply();
  void EndConnection();
  void CloseAsRecorded();
  void Pause(double recordedSeconds, void (ReplayRouter::*then)());
  void StartTimer();
  void OnTimer();
  bool BatchMatches(const QByteArray& taken, const QByteArray& sha256);
  void Depart(const QString& where);
  void Finish(bool followed);
  const CaptureConnection& Connection() const { return m_recording.connections[m_connection]; }
  QString Place() const;

  CaptureRouter m_recording;
  double m_speed;
  bool m_chained;
  QTcpServer* m_server;
  QTcpSocket* m_socket = nullptr;
  std::size_t m_connection = 0;  // the connection being played
  std::size_t m_event = 0;       // its next event
  double m_lastSeconds = 0;      // the recorded time of the last event played
  QByteArray m_buffer;
  QTimer m_timer;            // the recorded pause before the next reply or close
  double m_pauseLeftMs = 0;  // of the pause, after the timer's current run
  void (ReplayRouter::*m_afterPause)() = nullptr;
  Sha256 m_sent;  // the connection's image bytes
  bool m_over = false;
};

}  // namespace zentrova
