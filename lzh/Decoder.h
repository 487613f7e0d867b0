#pragma once

// Our own "-lh5-" decoder: the stream BlockCoder writes back into bytes, and
// the compressed image file (stream + trailer) back into the image. A
// compressed image is decoded and compared with its source before anything
// is sent to the router.
//
// The stream carries no length and no end marker. Blocks follow one another
// without alignment; after the last one the encoder completes the last byte
// with zero bits. So a block is read whenever 8 or more bits are left, and
// fewer bits must be that zero padding. Every other defect is an error; the
// decoder never reads outside the data and never writes beyond the caller's
// output limit, whatever the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lzh/DecodeError.h"

namespace zentrova {

// A short English description of `error` for developers and logs; the
// operator's texts are chosen by the front ends.
std::string_view DescribeDecodeError(DecodeError error);

struct DecodeResult {
  // The decoded bytes. After a failure, only the bytes of the items before
  // the one where decoding stopped: a diagnostic, never an image.
  std::vector<std::uint8_t> bytes;
  DecodeError error = DecodeError::None;
  // Success: the bit where the last block ends (the padding follows).
  // Failure: the first bit of the field, code table or item where decoding
  // stopped; for TrailingBits the first bit after the last block; for
  // MissingTrailer the bit where the trailer should start (0 for a file
  // shorter than it).
  std::uint64_t bitOffset = 0;

  bool Ok() const { return error == DecodeError::None; }
};

// Decodes a bare "-lh5-" stream (no trailer). `outputLimit` is the most the
// output may hold: the size the caller expects, or a cap that keeps a
// hostile stream from allocating without bound. An empty stream gives no
// bytes.
DecodeResult DecodeLh5(std::span<const std::uint8_t> stream, std::size_t outputLimit);

// Decodes a compressed image file: checks and strips the trailer "VUXO",
// then decodes the stream before it. The file "VUXO" alone is the empty image.
DecodeResult DecompressImage(std::span<const std::uint8_t> file, std::size_t outputLimit);

}  // namespace zentrova
