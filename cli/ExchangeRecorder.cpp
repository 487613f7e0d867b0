/*
 * Turns the callbacks of a transfer into timed capture events, grouped by connection, and gathers
 * the routers' sections into one capture. ConnectionMade has to come first: it opens the
 * connection entry that later events are appended to, and events outside an open connection are
 * dropped. Image bytes feed a running hash and a length, which BatchSent turns into one event.
 */
#include "cli/ExchangeRecorder.h"

#include <QFileInfo>

namespace zentrova {

void ExchangeRecorder::ConnectionMade() {
  m_section.connections.emplace_back();
  m_sinceConnected.start();
  m_open = true;
  m_sent.Reset();
  m_batchLength = 0;
}

// The check also protects back(), as the list of connections is empty before the first one is
// made. Times count from the start of the current connection.
void ExchangeRecorder::Add(CaptureEvent event) {
  if (!m_open) return;
  event.seconds = Now();
  m_section.connections.back().events.push_back(std::move(event));
}

void ExchangeRecorder::FrameSent(const QByteArray& frame) {
  CaptureEvent event;
  event.kind = CaptureEvent::Kind::Sent;
  event.bytes = frame;
  Add(std::move(event));
}

// Records no event by itself: pieces of 1024 and 512 bytes followed by BatchSent become one batch
// of length 1536.
void ExchangeRecorder::ImageSent(const char* data, std::int64_t size) {
  m_sent.Add(QByteArrayView(data, static_cast<qsizetype>(size)));
  m_batchLength += static_cast<std::uint64_t>(size);
}

void ExchangeRecorder::BatchSent() {
  CaptureEvent event;
  event.kind = CaptureEvent::Kind::Batch;
  event.length = m_batchLength;
  // Every byte up to here, not the batch alone: a short batch is never
  // given away by its digest. The hash goes on after its result.
  event.sha256 = m_sent.HexResult();
  m_batchLength = 0;
  Add(std::move(event));
}

// An empty read stands for the router closing the connection, so a ConnectionClosed that follows
// does not change who ended it.
void ExchangeRecorder::ReplyRead(const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    End(CaptureConnection::End::Router);
    return;
  }
  CaptureEvent event;
  event.kind = CaptureEvent::Kind::Received;
  event.bytes = bytes;
  Add(std::move(event));
}

void ExchangeRecorder::ConnectionClosed() { End(CaptureConnection::End::Tool); }

void ExchangeRecorder::End(CaptureConnection::End by) {
  if (!m_open) return;  // the first close is who ended it
  m_open = false;
  m_section.connections.back().end = by;
  m_section.connections.back().endSeconds = Now();
}

RunRecording::RunRecording(QString command, QStringList arguments)
    : m_command(std::move(command)), m_arguments(std::move(arguments)) {}

// Each recorder has its own allocation, so the reference handed out stays valid when the vector
// grows for further routers.
ExchangeRecorder& RunRecording::Recorder(const RouterAddress& router) {
  m_recorders.push_back(std::make_unique<ExchangeRecorder>(router));
  return *m_recorders.back();
}

Capture RunRecording::Finish(const std::optional<ImageReport>& image) const {
  Capture capture;
  capture.tool = QStringLiteral("zentrova-cli " ZENTROVA_VERSION);
  capture.command = m_command;
  capture.options = CaptureOptions(m_arguments);
  if (image) {
    // The file name alone goes into the capture, without its folder.
    capture.imageName = QFileInfo(image->recordedPath).fileName();
    capture.imageLength = image->length;
    capture.imageSha256 = image->sha256;
    if (image->signer) {
      capture.imageKeyId = image->signer->keyId;
      capture.imageTrustedComment = image->signer->trustedComment;
    }
  }
  for (const auto& recorder : m_recorders) capture.routers.push_back(recorder->Section());
  return capture;
}

}  // namespace zentrova
