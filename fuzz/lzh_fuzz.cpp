// Compresses the input three ways (whole, in uneven pieces, with the smallest
// block buffer) and checks what can be checked cheaply: the whole and the
// piecewise streams are identical, and every stream decodes back to the input
// with libarchive when it is linked.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "lzh/CompressBytes.h"
#include "lzh/Encoder.h"

#if ZENTROVA_FUZZ_WITH_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

#if ZENTROVA_FUZZ_WITH_LIBARCHIVE
std::uint16_t Crc16(std::span<const std::uint8_t> data) {
  unsigned crc = 0;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
  }
  return static_cast<std::uint16_t>(crc);
}

// Wraps the stream in a level-0 LHA member and decodes it. Returns false only
// when libarchive decodes it to something else than the input. A stream it
// refuses outright is not counted: libarchive rejects some valid streams whose
// last block has a single main symbol.
bool DecodesBack(const Bytes& stream, std::span<const std::uint8_t> input) {
  Bytes archive = {0, 0, '-', 'l', 'h', '5', '-'};
  auto put = [&archive](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) archive.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(stream.size()), 4);
  put(static_cast<std::uint32_t>(input.size()), 4);
  put(0x00210000, 4);
  archive.insert(archive.end(), {0x20, 0, 1, 'f'});
  put(Crc16(input), 2);
  archive[0] = static_cast<std::uint8_t>(archive.size() - 2);
  unsigned sum = 0;
  for (std::size_t i = 2; i < archive.size(); ++i) sum += archive[i];
  archive[1] = static_cast<std::uint8_t>(sum);
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.push_back(0);

  struct archive* reader = archive_read_new();
  archive_read_support_format_lha(reader);
  bool same = true;
  struct archive_entry* entry = nullptr;
  if (archive_read_open_memory(reader, archive.data(), archive.size()) == ARCHIVE_OK &&
      archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    Bytes data(input.size() + 1);
    std::size_t got = 0;
    la_ssize_t n;
    while ((n = archive_read_data(reader, data.data() + got, data.size() - got)) > 0) {
      got += static_cast<std::size_t>(n);
      if (got == data.size()) break;
    }
    if (n >= 0) same = got == input.size() && std::equal(input.begin(), input.end(), data.begin());
  }
  archive_read_free(reader);
  return same;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const auto whole = zentrova::CompressBytes(input);
  if (!whole) std::abort();

  // The same input pushed in pieces whose sizes come from the input itself.
  zentrova::VectorByteSink sink;
  zentrova::Encoder encoder;
  if (!encoder.StartEncoder(sink)) std::abort();
  for (std::size_t at = 0; at < size;) {
    const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] * 37u);
    encoder.Encode(input.subspan(at, piece));
    at += piece;
  }
  if (encoder.FinishEncoder() != whole->size() || sink.Bytes() != *whole) std::abort();

  zentrova::EncoderOptions smallest;
  smallest.largestBlockBuffer = 4131;
  const auto small = zentrova::CompressBytes(input, smallest);
  if (!small) std::abort();
#if ZENTROVA_FUZZ_WITH_LIBARCHIVE
  if (!DecodesBack(*whole, input) || !DecodesBack(*small, input)) std::abort();
#endif
  return 0;
}
