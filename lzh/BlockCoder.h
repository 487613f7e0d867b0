#pragma once

// The block coder: collects literals and matches in a block buffer and, when
// the buffer is nearly full or the input ends, codes the block with static
// Huffman codes built from that block's own counts.
//
// Block layout: item count (16 bits), the table code's lengths and the main
// code's lengths (or the single main symbol), the distance code's lengths (or
// the single class), then every item: its main code, and for a match its
// distance class's code and the class's extra bits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

#include "lzh/BitWriter.h"
#include "lzh/HuffmanCode.h"
#include "lzh/Lh5Format.h"

namespace zentrova {

class BlockCoder {
 public:
  // Allocates the block buffer: 16384 bytes, or after a failure ever smaller
  // sizes (size / 10 * 9) down to 4096, printing "huf_bufS=%d\n" for each new
  // size to `diagnostics` when not null. Allocations larger than
  // `largestGranted` fail as if memory were short (tests force the fallback
  // with it). Returns false when even the smallest size fails; BufferSize()
  // then holds the last size computed.
  bool AllocateBlockBuffer(std::size_t largestGranted, std::ostream* diagnostics);
  void ReleaseBlockBuffer();
  std::size_t BufferSize() const { return bufferSize_; }

  // Zeroes the counts, empties the buffer and the bit writer, binds the sink.
  void StartBlockCoder(ByteSink* sink);
  // Appends one item: `symbol` 0..255 a literal, 256..509 a match of length
  // symbol - 253 with `distanceValue` (distance - 1, 0..8190).
  void StoreItem(unsigned symbol, unsigned distanceValue) {
    flagMask_ >>= 1;
    if (flagMask_ == 0) StartGroup();
    buffer_[position_++] = static_cast<std::uint8_t>(symbol);
    ++mainCounts_[symbol];
    if (symbol >= 256) {
      buffer_[flagPosition_] = static_cast<std::uint8_t>(buffer_[flagPosition_] | flagMask_);
      buffer_[position_++] = static_cast<std::uint8_t>(distanceValue >> 8);
      buffer_[position_++] = static_cast<std::uint8_t>(distanceValue);
      ++distanceCounts_[DistanceClass(distanceValue)];
    }
  }
  // Codes the last block and completes the last byte with zero bits.
  void EndBlockCoder();

  std::uint32_t OutputCount() const { return bits_.OutputCount(); }
  void ResetOutputCount() { bits_.ResetOutputCount(); }

  // Number of significant bits of a distance value: 0 for 0, 13 for 4096..8190.
  static unsigned DistanceClass(unsigned distanceValue) {
    return distanceValue == 0 ? 0u
                              : 32u - static_cast<unsigned>(__builtin_clz(distanceValue));
  }

 private:
  void StartGroup();
  void FlushBlock();
  void CountTableSymbols();
  void WriteLengths(unsigned n, unsigned countBits, unsigned skipIndex);
  void WriteLengthForm(unsigned length);
  void WriteMainLengths();
  // The small code holds the table code first, then the distance code.
  void WriteSmallCode(unsigned symbol) {
    bits_.WriteBits(smallLengths_[symbol], smallCodes_[symbol]);
  }
  void WriteSymbol(unsigned symbol) { bits_.WriteBits(mainLengths_[symbol], mainCodes_[symbol]); }
  void WriteDistance(unsigned distanceValue);

  BitWriter bits_;
  HuffmanCodeBuilder builder_;

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t bufferSize_ = lh5::kBlockBufferSize;  // huf_bufS
  std::size_t position_ = 0;
  std::size_t flagPosition_ = 0;
  unsigned flagMask_ = 0;

  std::uint16_t mainCounts_[lh5::TreeNodes(lh5::kMainSymbols)] = {};
  std::uint16_t distanceCounts_[lh5::TreeNodes(lh5::kDistanceClasses)] = {};
  std::uint16_t tableCounts_[lh5::TreeNodes(lh5::kTableSymbols)] = {};
  std::uint8_t mainLengths_[lh5::kMainSymbols] = {};
  std::uint16_t mainCodes_[lh5::kMainSymbols] = {};
  // First the table code, then (once the main lengths are out) the distance code.
  std::uint8_t smallLengths_[lh5::kSmallSymbols] = {};
  std::uint16_t smallCodes_[lh5::kSmallSymbols] = {};
};

}  // namespace zentrova
