// Compression and decompression of 1,984 KiB corpora (the largest converted
// image, 0x1F0000 bytes) in MB/s of image bytes, with the stream size as a
// counter; and the memory a compression holds, from the encoder's own
// allocation sizes (the tables and the block buffer are allocated once at
// start and never grow).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lzh/CompressBytes.h"
#include "lzh/Decoder.h"
#include "lzh/Encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kImageSize = 0x1F0000;

Bytes Fill(const Bytes& pattern) {
  Bytes bytes;
  bytes.reserve(kImageSize);
  while (bytes.size() < kImageSize) {
    const std::size_t take = std::min(pattern.size(), kImageSize - bytes.size());
    bytes.insert(bytes.end(), pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(take));
  }
  return bytes;
}

// An executable from disk: this benchmark program itself, repeated to size.
Bytes ExecutableCorpus() {
  std::ifstream file("/proc/self/exe", std::ios::binary);
  return Fill(Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

Bytes TextCorpus() {
  static const char* const kWords[] = {
      "the",   "router",     "image",  "flash", "sector", "download", "writes", "a",  "of",
      "block", "compressed", "window", "and",   "reply",  "frame",    "to",     "is", "Korvane"};
  std::mt19937 generator(7);
  std::string text;
  while (text.size() < kImageSize) {
    text += kWords[generator() % std::size(kWords)];
    text += generator() % 11 == 0 ? ".\n" : " ";
  }
  return Bytes(text.begin(), text.begin() + kImageSize);
}

Bytes RandomCorpus() {
  std::mt19937 generator(1);
  Bytes bytes(kImageSize);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

void Compress(benchmark::State& state, const Bytes& corpus) {
  std::size_t outputSize = 0;
  for (auto _ : state) {
    const auto stream = zentrova::CompressBytes(corpus);
    outputSize = stream->size();
    benchmark::DoNotOptimize(stream->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.counters["output_bytes"] = static_cast<double>(outputSize);
  state.counters["ratio"] = static_cast<double>(outputSize) / static_cast<double>(corpus.size());
}

void BM_CompressExecutable(benchmark::State& state) {
  static const Bytes corpus = ExecutableCorpus();
  Compress(state, corpus);
}
void BM_CompressText(benchmark::State& state) {
  static const Bytes corpus = TextCorpus();
  Compress(state, corpus);
}
void BM_CompressZeros(benchmark::State& state) {
  static const Bytes corpus(kImageSize, 0);
  Compress(state, corpus);
}
void BM_CompressRandom(benchmark::State& state) {
  static const Bytes corpus = RandomCorpus();
  Compress(state, corpus);
}

// Zentrova's compressor beside zlib at level 6 on the same bytes, in one
// run: each iteration times both. Counters: the milliseconds of each, how
// many times zlib's time ours takes (below 1 is faster than zlib), and both
// output sizes.
void CompareWithZlib(benchmark::State& state, const Bytes& corpus) {
  using Clock = std::chrono::steady_clock;
  double oursMs = 0;
  double zlibMs = 0;
  std::size_t oursSize = 0;
  uLongf zlibSize = 0;
  std::vector<Bytef> zlibOut(compressBound(static_cast<uLong>(corpus.size())));
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto stream = zentrova::CompressBytes(corpus);
    const auto middle = Clock::now();
    zlibSize = static_cast<uLongf>(zlibOut.size());
    compress2(zlibOut.data(), &zlibSize, corpus.data(), static_cast<uLong>(corpus.size()), 6);
    const auto end = Clock::now();
    benchmark::DoNotOptimize(stream->data());
    benchmark::DoNotOptimize(zlibOut.data());
    oursSize = stream->size();
    oursMs += std::chrono::duration<double, std::milli>(middle - start).count();
    zlibMs += std::chrono::duration<double, std::milli>(end - middle).count();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursMs / runs;
  state.counters["zlib6_ms"] = zlibMs / runs;
  state.counters["time_vs_zlib"] = oursMs / zlibMs;
  state.counters["ours_bytes"] = static_cast<double>(oursSize);
  state.counters["zlib6_bytes"] = static_cast<double>(zlibSize);
}

void BM_CompareWithZlibExecutable(benchmark::State& state) {
  static const Bytes corpus = ExecutableCorpus();
  CompareWithZlib(state, corpus);
}
void BM_CompareWithZlibText(benchmark::State& state) {
  static const Bytes corpus = TextCorpus();
  CompareWithZlib(state, corpus);
}
void BM_CompareWithZlibRandom(benchmark::State& state) {
  static const Bytes corpus = RandomCorpus();
  CompareWithZlib(state, corpus);
}

// Decoding the stream of `corpus` back into it, with the corpus size as the
// output limit (as the Download command checks a compressed image). Bytes
// processed are image bytes, as for compression, so the two rates compare.
void Decompress(benchmark::State& state, const Bytes& corpus) {
  const auto stream = zentrova::CompressBytes(corpus);
  if (!stream || zentrova::DecodeLh5(*stream, corpus.size()).bytes != corpus) {
    state.SkipWithError("the stream does not decode to the corpus");
    return;
  }
  for (auto _ : state) {
    const zentrova::DecodeResult result = zentrova::DecodeLh5(*stream, corpus.size());
    benchmark::DoNotOptimize(result.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.counters["stream_bytes"] = static_cast<double>(stream->size());
}

void BM_DecompressExecutable(benchmark::State& state) {
  static const Bytes corpus = ExecutableCorpus();
  Decompress(state, corpus);
}
void BM_DecompressText(benchmark::State& state) {
  static const Bytes corpus = TextCorpus();
  Decompress(state, corpus);
}
void BM_DecompressZeros(benchmark::State& state) {
  static const Bytes corpus(kImageSize, 0);
  Decompress(state, corpus);
}
void BM_DecompressRandom(benchmark::State& state) {
  static const Bytes corpus = RandomCorpus();
  Decompress(state, corpus);
}

// Memory of one compression (fixed at start, whatever the input size): the
// total of the memory line, and what the encoder really holds, where the
// match finder's tables take sizeof(MatchFinder). The in-memory output of
// CompressBytes comes on top and is not counted.
void BM_EncoderMemory(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zentrova::EncoderMemory::kWindowAndTree);
  }
  using M = zentrova::EncoderMemory;
  constexpr double kBlockBuffer = zentrova::lh5::kBlockBufferSize;
  state.counters["memory_line_total_bytes"] =
      M::kCodeLengthsAndLinks + M::kCountsAndCodes + M::kWindowAndTree + kBlockBuffer;
  state.counters["match_finder_bytes"] = sizeof(zentrova::MatchFinder);
  state.counters["encoder_bytes"] = sizeof(zentrova::Encoder);
  state.counters["held_bytes"] =
      sizeof(zentrova::Encoder) + sizeof(zentrova::MatchFinder) + kBlockBuffer;
}

BENCHMARK(BM_CompressExecutable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWithZlibExecutable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWithZlibText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWithZlibRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressExecutable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncoderMemory)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
