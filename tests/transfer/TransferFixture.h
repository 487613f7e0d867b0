#pragma once

// What the transfer tests share: a Qt application, image files in a temporary
// folder, a scripted operator, and a peer that plays the router.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "tests/support/ScriptedOperator.h"
#include "transfer/CTransfer.h"

namespace zentrova::test {

// Bytes 0, 1, 2, ... so that a shifted or repeated chunk shows.
QByteArray PatternImage(qint64 size);

// A router played line by line by the test: listens on an ephemeral port and
// answers each 8-byte frame from the tool with `onFrame`.
class ScriptedPeer : public QObject {
 public:
  // Called with each frame received on the current connection.
  using OnFrame = std::function<void(ScriptedPeer& peer, const QByteArray& frame)>;
  explicit ScriptedPeer(OnFrame onFrame = {});
  quint16 Port() const { return m_server.serverPort(); }
  void Send(const QByteArray& bytes);
  void CloseConnection();
  void StopListening() { m_server.close(); }
  int Connections() const { return m_connections; }
  QList<QByteArray> Frames() const { return m_frames; }

 private:
  QTcpServer m_server;
  QTcpSocket* m_socket = nullptr;
  QByteArray m_pending;
  OnFrame m_onFrame;
  int m_connections = 0;
  QList<QByteArray> m_frames;
};

class TransferTest : public testing::Test {
 protected:
  TransferTest();

  QString WriteImage(const QByteArray& bytes, const QString& name = QStringLiteral("image.img"));
  // Hands `image` to the transfer as the command does.
  void HandOff(const QByteArray& image, bool userModule = false,
               const QString& baseAddress = QString());
  // Hands `image` over as a fleet does: its bytes, already in memory.
  void HandOffInMemory(const QByteArray& image, bool userModule = false,
                       const QString& baseAddress = QString());
  // A transfer made with `settings` in place of the default one.
  void UseSettings(TransferSettings settings);
  // The starter's road: connect, query.
  void Start(quint16 port);
  // Runs the event loop until the transfer ended.
  bool WaitForEnd(int timeoutMs = 20000);
  // The state every ending leaves behind.
  void ExpectEndedState() const;
  static QString Connecting() { return QStringLiteral("log: 127.0.0.1 Connecting...\r\n"); }

  QTemporaryDir m_dir;
  QString m_imagePath;        // the image handed off last
  TransferRequest m_request;  // handed to the transfer by Start
  ScriptedOperator m_op;
  std::unique_ptr<CTransfer> m_transfer;
  int m_endings = 0;
  bool m_finished = false;
  Outcome m_outcome;        // of the ending met last
  TransferReport m_report;  // the last one
};

}  // namespace zentrova::test
