// The capture reader of the simulator's --replay on any bytes: it gives a
// capture or a reason, never a crash; a capture it gives holds only what a
// replay can play (times within their range, batches of a count of bytes
// with a digest), and written again it reads back as the same exchange.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "sim/CaptureReader.h"
#include "transfer/Protocol.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool TimeFits(double seconds) {
  return seconds >= 0 && seconds <= zentrova::kLongestCaptureSeconds;
}

void RequirePlayable(const zentrova::Capture& capture) {
  using zentrova::CaptureEvent;
  Require(!capture.routers.empty());
  Require(capture.version >= 1 && capture.version <= zentrova::kCaptureFormatVersion);
  for (const zentrova::CaptureRouter& router : capture.routers) {
    for (const zentrova::CaptureConnection& connection : router.connections) {
      Require(TimeFits(connection.endSeconds));
      for (const CaptureEvent& event : connection.events) {
        Require(TimeFits(event.seconds));
        if (event.kind == CaptureEvent::Kind::Batch) {
          Require(event.length >= 1 && event.length <= zentrova::kBatchSize);
          Require(event.sha256.size() == 64);
        } else {
          Require(!event.bytes.isEmpty());
        }
      }
    }
  }
}

// Two captures that play alike: the same routers, connections, events and
// ends (times are written to the millisecond, so they are left out).
bool SameExchange(const zentrova::Capture& a, const zentrova::Capture& b) {
  if (a.routers.size() != b.routers.size()) return false;
  for (std::size_t r = 0; r < a.routers.size(); ++r) {
    const auto& ca = a.routers[r].connections;
    const auto& cb = b.routers[r].connections;
    if (a.routers[r].router != b.routers[r].router || ca.size() != cb.size()) return false;
    for (std::size_t c = 0; c < ca.size(); ++c) {
      if (ca[c].end != cb[c].end || ca[c].events.size() != cb[c].events.size()) return false;
      for (std::size_t e = 0; e < ca[c].events.size(); ++e) {
        const auto& x = ca[c].events[e];
        const auto& y = cb[c].events[e];
        if (x.kind != y.kind || x.bytes != y.bytes || x.length != y.length || x.sha256 != y.sha256)
          return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto read = zentrova::CaptureFromJson(json);
  if (const auto* problem = std::get_if<std::string>(&read)) {
    Require(!problem->empty());
    return 0;
  }
  const auto& capture = std::get<zentrova::Capture>(read);
  RequirePlayable(capture);
  const auto again = zentrova::CaptureFromJson(zentrova::CaptureToJson(capture).toJson());
  Require(std::holds_alternative<zentrova::Capture>(again));
  Require(SameExchange(capture, std::get<zentrova::Capture>(again)));
  return 0;
}
