// Reading a capture back for --replay: a capture near the 64 MiB a replay
// reads (1,100,000 frames and replies of one connection), read from memory.
// Reported: bytes of capture per second, and the process's peak resident
// memory over the capture's size (the reader should hold a small multiple of
// the text, never a document tree ten times its size).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QByteArray>
#include <cstdlib>

#include "sim/CaptureReader.h"

namespace {

QByteArray LargeCapture(int events) {
  QByteArray text = R"({"format": "zentrova-capture", "version": 2, "routers": [{"router": )"
                    R"("10.0.0.1:2222", "connections": [{"events": [)";
  text.reserve(static_cast<qsizetype>(events) * 56 + 256);
  for (int i = 0; i < events; ++i) {
    if (i > 0) text += ",\n";
    text += i % 2 == 0 ? R"({"time": 0.001, "sent": "51 21 00 00 00 00 00 00"})"
                       : R"({"time": 0.002, "received": "52 03 00 00 00 00 00 00"})";
  }
  return text + R"(], "end": {"by": "tool", "time": 0.003}}]}]})";
}

long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

void BM_ReadLargeCapture(benchmark::State& state) {
  const QByteArray capture = LargeCapture(1100000);
  const long before = PeakResidentBytes();
  for (auto _ : state) {
    auto read = zentrova::CaptureFromJson(capture);
    if (!std::holds_alternative<zentrova::Capture>(read)) std::abort();
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * capture.size());
  // The text itself is counted: what a replay holds while it reads.
  state.counters["peak_memory_per_capture_byte"] =
      static_cast<double>(PeakResidentBytes() - before + capture.size()) /
      static_cast<double>(capture.size());
}
BENCHMARK(BM_ReadLargeCapture)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
