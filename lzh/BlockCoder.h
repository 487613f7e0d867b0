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
  std::size_t BufferSize() const { return m_bufferSize; }

  // Zeroes the counts, empties the buffer and the bit writer, binds the sink.
  void StartBlockCoder(ByteSink* sink);
  // Appends one item: `symbol` 0..255 a literal, 256..509 a match of length
  // symbol - 253 with `distanceValue` (distance - 1, 0..8190).
  void StoreItem(unsigned symbol, unsigned distanceValue) {
    m_flagMask >>= 1;
    if (m_flagMask == 0) StartGroup();
    m_buffer[m_position++] = static_cast<std::uint8_t>(symbol);
    ++m_mainCounts[symbol];
    if (symbol >= 256) {
      m_buffer[m_flagPosition] = static_cast<std::uint8_t>(m_buffer[m_flagPosition] | m_flagMask);
      m_buffer[m_position++] = static_cast<std::uint8_t>(distanceValue >> 8);
      m_buffer[m_position++] = static_cast<std::uint8_t>(distanceValue);
      ++m_distanceCounts[DistanceClass(distanceValue)];
    }
  }
  // Codes the last block and completes the last byte with zero bits.
  void EndBlockCoder();

  std::uint32_t OutputCount() const { return m_bits.OutputCount(); }
  void ResetOutputCount() { m_bits.ResetOutputCount(); }

  // Number of significant bits of a distance value: 0 for 0, 13 for 4096..8190.
  static unsigned DistanceClass(unsigned distanceValue) {
    return distanceValue == 0 ? 0u : 32u - static_cast<unsigned>(__builtin_clz(distanceValue));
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
    m_bits.WriteBits(m_smallLengths[symbol], m_smallCodes[symbol]);
  }
  void WriteSymbol(unsigned symbol) {
    m_bits.WriteBits(m_mainLengths[symbol], m_mainCodes[symbol]);
  }
  void WriteDistance(unsigned distanceValue);

  BitWriter m_bits;
  HuffmanCodeBuilder m_builder;

  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::size_t m_bufferSize = lh5::kBlockBufferSize;  // huf_bufS
  std::size_t m_position = 0;
  std::size_t m_flagPosition = 0;
  unsigned m_flagMask = 0;

  std::uint16_t m_mainCounts[lh5::TreeNodes(lh5::kMainSymbols)] = {};
  std::uint16_t m_distanceCounts[lh5::TreeNodes(lh5::kDistanceClasses)] = {};
  std::uint16_t m_tableCounts[lh5::TreeNodes(lh5::kTableSymbols)] = {};
  std::uint8_t m_mainLengths[lh5::kMainSymbols] = {};
  std::uint16_t m_mainCodes[lh5::kMainSymbols] = {};
  // First the table code, then (once the main lengths are out) the distance code.
  std::uint8_t m_smallLengths[lh5::kSmallSymbols] = {};
  std::uint16_t m_smallCodes[lh5::kSmallSymbols] = {};
};

}  // namespace zentrova
