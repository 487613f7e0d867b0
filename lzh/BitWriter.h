#pragma once

// Writes bit fields most significant bit first and hands the finished bytes to
// a ByteSink in chunks. Bits that do not yet fill a byte wait in the
// accumulator; a block boundary does not align the stream.

#include <array>
#include <cstdint>

#include "lzh/ByteSink.h"

namespace zentrova {

class BitWriter {
 public:
  // Binds the sink and empties the byte under construction (ResetBitWriter).
  void Reset(ByteSink* sink) {
    m_sink = sink;
    m_accumulator = 0;
    m_pendingBits = 0;
    m_used = 0;
  }

  // Writes the low `count` (0..16) bits of `value`. Every completed byte goes
  // out; fewer than 8 bits stay behind for the next call.
  void WriteBits(unsigned count, unsigned value) {
    // m_pendingBits < 8 and count <= 16: the accumulator needs at most 24 bits.
    m_accumulator = (m_accumulator << count) | (value & ((1u << count) - 1u));
    m_pendingBits += count;
    while (m_pendingBits >= 8) {
      m_pendingBits -= 8;
      PutByte(static_cast<std::uint8_t>(m_accumulator >> m_pendingBits));
    }
  }

  // Completes the byte under construction with zero bits when it holds any,
  // and hands everything to the sink. Writes nothing for an empty byte.
  void Finish() {
    WriteBits(7, 0);
    m_pendingBits = 0;
    Drain();
  }

  // Bytes handed out so far (those still in the chunk included).
  std::uint32_t OutputCount() const { return m_outputCount; }
  void ResetOutputCount() { m_outputCount = 0; }

 private:
  void PutByte(std::uint8_t byte) {
    m_chunk[m_used++] = byte;
    ++m_outputCount;
    if (m_used == m_chunk.size()) Drain();
  }
  void Drain() {
    if (m_used != 0 && m_sink != nullptr) m_sink->Write({m_chunk.data(), m_used});
    m_used = 0;
  }

  ByteSink* m_sink = nullptr;
  std::uint32_t m_accumulator = 0;
  unsigned m_pendingBits = 0;
  std::uint32_t m_outputCount = 0;
  std::size_t m_used = 0;
  std::array<std::uint8_t, 8192> m_chunk{};
};

}  // namespace zentrova
