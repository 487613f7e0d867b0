#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "sim/SimScenario.h"

class QTcpServer;

namespace zentrova {

class SimSession;

// A Korvane router's download service, played from the router's side on one
// listening socket: answers the tool's frames as the scenario says, takes the
// image in acknowledged batches and checks that the tool kept the protocol.
class RouterSimulator : public QObject {
  Q_OBJECT
 public:
  explicit RouterSimulator(const SimScenario& scenario, QObject* parent = nullptr);
  ~RouterSimulator() override;

  bool Listen(const QHostAddress& address, quint16 port);
  QString ErrorString() const { return m_errorText; }
  QHostAddress Address() const;
  quint16 Port() const;

  // Where the received image is written when a download ends (nothing when empty).
  void SetSavePath(const QString& path) { m_savePath = path; }

  // The image bytes of the last download, every command frame received (all
  // connections, in order), and whether the last download completed.
  QByteArray ReceivedImage() const { return m_image; }
  QList<QByteArray> CommandFrames() const { return m_commands; }
  bool LastDownloadComplete() const { return m_lastComplete; }
  // For each connection that followed a switch ack: the milliseconds from
  // sending the ack to the connection's arrival.
  QList<qint64> ReconnectGapsMs() const { return m_reconnectGapsMs; }

 signals:
  // One line per stage, for the program's standard output.
  void stage(const QString& line);
  // A conversation with the tool ended (not the close after the switch);
  // `complete` when a whole image arrived as the protocol requires.
  void downloadEnded(bool complete);

 private:
  friend class SimSession;
  void OnNewConnection();
  void Report(const QString& line) { emit stage(line); }
  void SessionEnded(bool complete, bool imageStarted);

  SimScenario m_scenario;
  QTcpServer* m_server;
  QString m_errorText;
  QString m_savePath;
  int m_switchesLeft;  // switches still needed before download mode
  bool m_firstQueryAnswered = false;
  int m_connectionCount = 0;
  QByteArray m_image;
  QList<QByteArray> m_commands;
  bool m_lastComplete = false;
  QElapsedTimer m_sinceSwitchAck;  // running from a switch ack to the next connection
  QList<qint64> m_reconnectGapsMs;
};

}  // namespace zentrova
