// Decodes arbitrary bytes, as a bare stream and as a compressed image file,
// with a modest output limit. Whatever the input, the decoder must return
// within the limit and without reading or writing out of bounds (the
// sanitizers watch), report a bit offset inside the data, and agree with
// itself: a stream it accepts decodes again under a limit of exactly its
// output size and fails one byte below it; the image form is the stream
// form behind a checked trailer.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "lzh/CompressImage.h"
#include "lzh/Decoder.h"

namespace {

// Enough for many blocks of long matches, small enough to keep runs fast.
constexpr std::size_t kOutputLimit = 256 * 1024;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameResult(const zentrova::DecodeResult& a, const zentrova::DecodeResult& b) {
  return a.error == b.error && a.bitOffset == b.bitOffset && a.bytes == b.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zentrova::DecodeError;
  const std::span<const std::uint8_t> input(data, size);

  const zentrova::DecodeResult stream = zentrova::DecodeLh5(input, kOutputLimit);
  Check(stream.bytes.size() <= kOutputLimit);
  Check(stream.bitOffset <= 8 * std::uint64_t{size});
  if (stream.Ok()) {
    Check(size == 0 || 8 * std::uint64_t{size} - stream.bitOffset < 8);
    Check(SameResult(zentrova::DecodeLh5(input, stream.bytes.size()), stream));
    if (!stream.bytes.empty()) {
      Check(zentrova::DecodeLh5(input, stream.bytes.size() - 1).error == DecodeError::OutputLimit);
    }
  }

  constexpr std::size_t kTrailerSize = sizeof zentrova::kCompressedImageTrailer - 1;
  const zentrova::DecodeResult image = zentrova::DecompressImage(input, kOutputLimit);
  if (size >= kTrailerSize && std::memcmp(data + size - kTrailerSize,
                                          zentrova::kCompressedImageTrailer, kTrailerSize) == 0) {
    Check(SameResult(image, zentrova::DecodeLh5(input.first(size - kTrailerSize), kOutputLimit)));
  } else {
    Check(image.error == DecodeError::MissingTrailer && image.bytes.empty());
  }
  return 0;
}
