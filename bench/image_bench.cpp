// S-record conversion speed, in bytes of source text per second: a firmware
// file that fills the whole 1984 KiB buffer and a module that fills the whole
// 1 MiB buffer, both as S3 records of 32 data bytes with CR LF line ends.
//
// Each conversion is timed twice: from file to file (what the program does,
// the output's fsync included) and on the same text in memory (the parsing
// alone). The firmware file is also converted by a fresh converter each time,
// as one program run does. BM_WriteFirmwareImage times the output's part by
// itself: the whole firmware image written aside, flushed to the disk and
// renamed into place.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/FirmwareConversion.h"
#include "image/ModuleConversion.h"
#include "image/OutputFile.h"
#include "image/SRecordConverter.h"

namespace {

constexpr std::uint32_t kBytesPerRecord = 32;

// S3 records covering `size` bytes from `address`, data a byte counter.
std::string SRecordText(std::uint32_t address, std::uint32_t size) {
  std::string text;
  text.reserve(size / kBytesPerRecord * 80 + 64);
  char line[96];
  for (std::uint32_t offset = 0; offset < size; offset += kBytesPerRecord) {
    const std::uint32_t at = address + offset;
    unsigned sum = 37 + (at >> 24) + ((at >> 16) & 0xFF) + ((at >> 8) & 0xFF) + (at & 0xFF);
    int length = std::snprintf(line, sizeof line, "S325%08X", static_cast<unsigned>(at));
    for (std::uint32_t i = 0; i < kBytesPerRecord; ++i) {
      const unsigned byte = (offset + i) * 7u & 0xFFu;
      sum += byte;
      length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "%02X",
                              byte);
    }
    std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "%02X\r\n",
                  ~sum & 0xFFu);
    text += line;
  }
  return text + "S70500000000FA\r\n";
}

// A source file and an output path in a private folder, removed at the end.
class BenchFiles {
 public:
  explicit BenchFiles(const std::string& text) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zentrova-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_dir = pattern;
    std::ofstream(Source(), std::ios::binary) << text;
  }
  ~BenchFiles() { std::filesystem::remove_all(m_dir); }
  BenchFiles(const BenchFiles&) = delete;
  BenchFiles& operator=(const BenchFiles&) = delete;

  std::string Source() const { return (m_dir / "source.mot").string(); }
  std::string Output() const { return (m_dir / "output.img").string(); }

 private:
  std::filesystem::path m_dir;
};

constexpr std::uint32_t kFirmwareBase = 0x10000;

// The text size per iteration, so bytes_per_second is the source text's rate.
void CountText(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_ConvertFirmwareFile(benchmark::State& state) {
  const std::string text = SRecordText(kFirmwareBase, zentrova::FirmwareConversion::kBufferSize);
  const BenchFiles files(text);
  zentrova::SRecordConverter converter;
  for (auto _ : state) {
    if (converter.ConvertSRecordFile(files.Source(), files.Output(), kFirmwareBase).empty()) {
      state.SkipWithError("conversion failed");
      return;
    }
  }
  CountText(state, text);
}
BENCHMARK(BM_ConvertFirmwareFile)->Unit(benchmark::kMillisecond);

// As one run of `zentrova-cli convert` does it: a converter made for the one
// conversion, its buffers' first use included.
void BM_ConvertFirmwareFileFresh(benchmark::State& state) {
  const std::string text = SRecordText(kFirmwareBase, zentrova::FirmwareConversion::kBufferSize);
  const BenchFiles files(text);
  for (auto _ : state) {
    zentrova::SRecordConverter converter;
    if (converter.ConvertSRecordFile(files.Source(), files.Output(), kFirmwareBase).empty()) {
      state.SkipWithError("conversion failed");
      return;
    }
  }
  CountText(state, text);
}
BENCHMARK(BM_ConvertFirmwareFileFresh)->Unit(benchmark::kMillisecond);

void BM_ConvertFirmwareText(benchmark::State& state) {
  const std::string text = SRecordText(kFirmwareBase, zentrova::FirmwareConversion::kBufferSize);
  zentrova::SRecordConverter converter;
  for (auto _ : state) {
    const auto image = converter.ConvertSRecordText(text, kFirmwareBase);
    if (!image) {
      state.SkipWithError("conversion failed");
      return;
    }
    benchmark::DoNotOptimize(image->data());
  }
  CountText(state, text);
}
BENCHMARK(BM_ConvertFirmwareText)->Unit(benchmark::kMillisecond);

// bytes_per_second here counts image bytes, not text.
void BM_WriteFirmwareImage(benchmark::State& state) {
  const std::vector<std::uint8_t> image(zentrova::FirmwareConversion::kBufferSize, 0x5A);
  const BenchFiles files("");
  for (auto _ : state) {
    zentrova::OutputFile output(files.Output());
    if (!output.Write(image) || !output.Commit()) {
      state.SkipWithError("write failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(image.size()));
  state.SetLabel("image bytes");
}
BENCHMARK(BM_WriteFirmwareImage)->Unit(benchmark::kMillisecond);

void BM_ConvertModuleFile(benchmark::State& state) {
  const std::string text = SRecordText(0, zentrova::ModuleConversion::kBufferSize);
  const BenchFiles files(text);
  zentrova::SRecordConverter converter;
  for (auto _ : state) {
    if (!converter.ConvertUserModuleFile(files.Source(), files.Output())) {
      state.SkipWithError("conversion failed");
      return;
    }
  }
  CountText(state, text);
}
BENCHMARK(BM_ConvertModuleFile)->Unit(benchmark::kMillisecond);

void BM_ConvertModuleText(benchmark::State& state) {
  const std::string text = SRecordText(0, zentrova::ModuleConversion::kBufferSize);
  zentrova::SRecordConverter converter;
  for (auto _ : state) {
    const auto image = converter.ConvertUserModuleText(text);
    if (!image) {
      state.SkipWithError("conversion failed");
      return;
    }
    benchmark::DoNotOptimize(image->bytes.data());
  }
  CountText(state, text);
}
BENCHMARK(BM_ConvertModuleText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
