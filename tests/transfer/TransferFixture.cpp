/*
 * Plays the router's end of a transfer and drives the tool's end: a loopback peer cuts incoming
 * bytes into 8-byte frames and lets a callback answer them, while the fixture feeds images to
 * CTransfer. A hand-off fills m_request, and Start passes it on. The transferEnded handler stores
 * the report and raises m_endings, which WaitForEnd watches. ExpectEndedState then checks what the
 * ending left behind.
 */
#include "tests/transfer/TransferFixture.h"

#include <QFile>

namespace zentrova::test {

QByteArray PatternImage(qint64 size) {
  QByteArray image(size, Qt::Uninitialized);
  // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, byte 1024 is 4 and byte
  // 65536 is 5, so neighbouring chunks differ.
  for (qint64 i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return image;
}

ScriptedPeer::ScriptedPeer(OnFrame onFrame) : m_onFrame(std::move(onFrame)) {
  m_server.listen(QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
      ++m_connections;
      m_socket = socket;
      m_pending.clear();
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // Late bytes of a replaced or closed connection must not mix into the current one's
        // frames.
        if (socket != m_socket) return;
        m_pending += socket->readAll();
        // The callback may call CloseConnection, which nulls m_socket, so the loop tests it again
        // before each frame. Of 20 bytes, two frames are cut and 4 wait.
        while (m_pending.size() >= 8 && socket == m_socket) {
          const QByteArray frame = m_pending.left(8);
          m_pending.remove(0, 8);
          m_frames << frame;
          if (m_onFrame) m_onFrame(*this, frame);
        }
      });
    }
  });
}

void ScriptedPeer::Send(const QByteArray& bytes) {
  if (m_socket == nullptr) return;
  m_socket->write(bytes);
  m_socket->flush();
}

void ScriptedPeer::CloseConnection() {
  if (m_socket == nullptr) return;
  // Pending writes still go out first, so an ack sent just before the close arrives.
  m_socket->disconnectFromHost();
  m_socket = nullptr;
}

TransferTest::TransferTest() { UseSettings({}); }

void TransferTest::UseSettings(TransferSettings settings) {
  m_transfer = std::make_unique<CTransfer>(m_op, settings);
  QObject::connect(m_transfer.get(), &CTransfer::transferEnded,
                   [this](const TransferReport& report) {
                     ++m_endings;
                     m_finished = report.outcome.Succeeded();
                     m_outcome = report.outcome;
                     m_report = report;
                   });
}

QString TransferTest::WriteImage(const QByteArray& bytes, const QString& name) {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(file.write(bytes), bytes.size());
  return path;
}

void TransferTest::HandOff(const QByteArray& image, bool userModule, const QString& baseAddress) {
  m_imagePath = WriteImage(image);
  const auto length = static_cast<std::uint32_t>(image.size());
  m_request = TransferRequest{
      SharedImage(ImageFile(QFile::encodeName(m_imagePath).toStdString(), FileShare::Exclusive),
                  length),
      m_imagePath, length, userModule, baseAddress};
}

void TransferTest::HandOffInMemory(const QByteArray& image, bool userModule,
                                   const QString& baseAddress) {
  // With no path, ExpectEndedState skips its file check.
  m_imagePath.clear();
  m_request = TransferRequest{SharedImage(image), QStringLiteral("image.img"),
                              static_cast<std::uint32_t>(image.size()), userModule, baseAddress};
}

void TransferTest::Start(quint16 port) {
  m_op.EnableDownload(false);  // as the command does before it connects
  m_op.ClearCalls();
  TransferRequest request = std::move(m_request);
  // The fixture must keep no hold on the image, or the exclusive open in ExpectEndedState would
  // fail.
  m_request = TransferRequest{};
  m_transfer->Start(std::move(request), QStringLiteral("127.0.0.1"), port);
}

bool TransferTest::WaitForEnd(int timeoutMs) {
  return SpinUntil([this] { return m_endings > 0; }, timeoutMs);
}

void TransferTest::ExpectEndedState() const {
  EXPECT_EQ(m_endings, 1);
  EXPECT_FALSE(m_transfer->IsConnected());
  EXPECT_FALSE(m_transfer->IsUserModule());
  EXPECT_TRUE(m_op.DownloadEnabled());
  if (!m_imagePath.isEmpty() && QFile::exists(m_imagePath)) {
    // Closed: another opener can take the exclusive hold at once.
    EXPECT_TRUE(
        ImageFile(QFile::encodeName(m_imagePath).toStdString(), FileShare::Exclusive).IsOpen());
  }
}

}  // namespace zentrova::test
