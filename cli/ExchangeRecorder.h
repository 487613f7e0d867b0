#pragma once

// --record FILE: the exchange with each router, kept as a capture (see
// transfer/Capture.h) that the simulator can replay. Image bytes are only
// hashed, never kept.

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <vector>

#include "commands/TransferCommands.h"
#include "image/OutputFile.h"
#include "transfer/Capture.h"
#include "transfer/ExchangeObserver.h"
#include "transfer/RouterAddress.h"
#include "transfer/Sha256.h"

namespace zentrova {

// One router's connections, as its transfer tells them.
class ExchangeRecorder final : public ExchangeObserver {
 public:
  explicit ExchangeRecorder(const RouterAddress& router) { m_section.router = router.Name(); }

  const CaptureRouter& Section() const { return m_section; }

  void ConnectionMade() override;
  void FrameSent(const QByteArray& frame) override;
  void ImageSent(const char* data, std::int64_t size) override;
  void BatchSent() override;
  void ReplyRead(const QByteArray& bytes) override;
  void ConnectionClosed() override;

 private:
  double Now() const { return static_cast<double>(m_sinceConnected.nsecsElapsed()) / 1e9; }
  void Add(CaptureEvent event);
  void End(CaptureConnection::End by);

  CaptureRouter m_section;
  QElapsedTimer m_sinceConnected;
  bool m_open = false;
  Sha256 m_sent;  // the connection's image bytes so far
  std::uint64_t m_batchLength = 0;
};

// The capture of a whole run: a recorder per router, written into FILE when
// the run ends, however it ended.
class RunRecording {
 public:
  RunRecording(QString command, QStringList arguments);

  ExchangeRecorder& Recorder(const RouterAddress& router);
  // The capture of what was recorded, with the image that was sent.
  Capture Finish(const std::optional<ImageReport>& image) const;

 private:
  QString m_command;
  QStringList m_arguments;
  std::vector<std::unique_ptr<ExchangeRecorder>> m_recorders;
};

}  // namespace zentrova
