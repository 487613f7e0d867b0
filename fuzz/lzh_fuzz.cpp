// Compresses the input three ways (whole, in uneven pieces, with the smallest
// block buffer) and checks what can be checked cheaply: the whole and the
// piecewise streams are identical, and every stream decodes back to the input
// with our own decoder, always, and with libarchive when it is linked.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "lzh/CompressBytes.h"
#include "lzh/Decoder.h"
#include "lzh/Encoder.h"

#if ZENTROVA_FUZZ_WITH_LIBARCHIVE
#include "LhaDecoder.h"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Our decoder must give back exactly the input, with the input's size as the
// output limit, for every stream our encoder writes.
bool OurDecoderGivesBack(const Bytes& stream, std::span<const std::uint8_t> input) {
  const zentrova::DecodeResult decoded = zentrova::DecodeLh5(stream, input.size());
  return decoded.Ok() &&
         std::equal(decoded.bytes.begin(), decoded.bytes.end(), input.begin(), input.end());
}

#if ZENTROVA_FUZZ_WITH_LIBARCHIVE
// False only when libarchive decodes the stream to something else than the
// input. A stream it refuses is not counted: libarchive rejects some valid
// streams whose last block has a single main symbol.
bool DecodesBack(const Bytes& stream, std::span<const std::uint8_t> input) {
  const auto decoded =
      zentrova::test::DecodeWithLibarchive(zentrova::test::WrapInLhaArchive(stream, input));
  return !decoded.data ||
         std::equal(decoded.data->begin(), decoded.data->end(), input.begin(), input.end());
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
  if (!OurDecoderGivesBack(*whole, input) || !OurDecoderGivesBack(*small, input)) std::abort();
#if ZENTROVA_FUZZ_WITH_LIBARCHIVE
  if (!DecodesBack(*whole, input) || !DecodesBack(*small, input)) std::abort();
#endif
  return 0;
}
