#pragma once

// What went over one transfer's connections, for a front end that records
// the exchange (zentrova-cli --record). Every call happens on the transfer's
// thread, in the order the bytes went out or came in.

#include <QByteArray>
#include <cstdint>

namespace zentrova {

class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;

  // A connection to the router was made.
  virtual void ConnectionMade() = 0;
  // A command frame went out.
  virtual void FrameSent(const QByteArray& frame) = 0;
  // A chunk of the image went out; a batch is its chunks until BatchSent.
  virtual void ImageSent(const char* data, std::int64_t size) = 0;
  virtual void BatchSent() = 0;
  // A read of the router's reply gave `bytes`; empty when the router closed.
  virtual void ReplyRead(const QByteArray& bytes) = 0;
  // The tool closed the connection (after the router did too, perhaps).
  virtual void ConnectionClosed() = 0;
};

}  // namespace zentrova
