// S-record conversion speed, in bytes of source text per second: a firmware
// file that fills the whole 1984 KiB buffer and a module that fills the whole
// 1 MiB buffer, both as S3 records of 32 data bytes with CR LF line ends, from
// file to file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/FirmwareConversion.h"
#include "image/ModuleConversion.h"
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

void BM_ConvertFirmwareFile(benchmark::State& state) {
  constexpr std::uint32_t kBase = 0x10000;
  const std::string text = SRecordText(kBase, zentrova::FirmwareConversion::kBufferSize);
  const BenchFiles files(text);
  zentrova::SRecordConverter converter;
  for (auto _ : state) {
    if (converter.ConvertSRecordFile(files.Source(), files.Output(), kBase).empty()) {
      state.SkipWithError("conversion failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertFirmwareFile)->Unit(benchmark::kMillisecond);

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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertModuleFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
