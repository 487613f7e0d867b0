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

namespace zentrova {

enum class DecodeError {
  None,                  // the stream decoded completely
  Truncated,             // the data ends inside a block: a field needs bits past the last byte
  EmptyBlock,            // a block's item count is 0 (the encoder never writes an empty block)
  CountOutOfRange,       // a count names more lengths than its alphabet has (table code above
                         // 19, main code above 510, distance code above 14), or a run of zero
                         // main lengths passes the main code's count
  SymbolOutOfRange,      // the single-symbol form names a symbol outside its alphabet
  CodeLengthTooLong,     // a code length in the length form beyond 16 bits
  OversubscribedCode,    // code lengths with more codes than bit patterns (Kraft sum above 1)
  IncompleteCode,        // code lengths that leave bit patterns without a symbol (Kraft sum
                         // below 1; a table of only zero lengths too)
  DistanceBeyondWindow,  // a distance of 8192, one beyond the window's reach of 8191
  DistanceBeforeStart,   // a match reaches back before the first byte of the output
  TrailingBits,          // the bits after the last block are not all zero
  OutputLimit,           // the output would grow beyond the caller's limit
  MissingTrailer,        // a compressed image file shorter than its trailer or not ending in it
};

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
