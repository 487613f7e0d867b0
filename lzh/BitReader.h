#pragma once

// Reads bit fields most significant bit first, the way BitWriter writes them.
//
// The next bits wait in a 64-bit buffer, left-aligned: the top `m_available`
// bits are the stream's next bits, in order. Below them the buffer holds
// either zeros or, after a word-wise refill, copies of the very stream bits
// that belong there; a later refill ORs the same values in again, so those
// bits never need clearing.
//
// Past the end of the data the reader supplies zero bits and keeps counting:
// Position() may pass TotalBits(). The caller decodes from those zeros as if
// they were data and asks Overrun() before it trusts what it read. This keeps
// the hot path free of end tests; every loop of the caller is bounded by a
// count it has read or by its output limit, so reading zeros cannot go on
// for ever.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace zentrova {

class BitReader {
 public:
  // Refill() leaves at least this many bits in the buffer: enough for a main
  // code (16), a distance code (16) and a distance's extra bits (12).
  static constexpr unsigned kRefilledBits = 56;

  explicit BitReader(std::span<const std::uint8_t> bytes)
      : m_data(bytes.data()), m_size(bytes.size()) {}

  // Makes at least kRefilledBits bits available.
  void Refill() {
    if (m_available >= kRefilledBits) return;
    if (m_size >= 8 && m_next <= m_size - 8) {
      // Load eight bytes at once and keep as many whole bytes as fit below
      // the available bits; the bits of the next byte that do not fit stay
      // in the buffer's lowest bits as copies (see above).
      std::uint64_t word;
      std::memcpy(&word, m_data + m_next, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      m_buffer |= word >> m_available;
      m_next += (63 - m_available) / 8;
      m_available |= 56;  // m_available + 8 * the bytes kept
      return;
    }
    while (m_available < kRefilledBits) {
      const std::uint64_t byte = m_next < m_size ? m_data[m_next] : 0;
      ++m_next;
      m_buffer |= byte << (56 - m_available);
      m_available += 8;
    }
  }

  // The next `count` bits (1..32; at most Available()) without consuming them.
  std::uint32_t Peek(unsigned count) const {
    return static_cast<std::uint32_t>(m_buffer >> (64 - count));
  }
  // Drops `count` bits (0..32; at most Available()).
  void Consume(unsigned count) {
    m_buffer <<= count;
    m_available -= count;
  }
  // Reads a field of `count` bits (1..32), refilling first when needed.
  std::uint32_t Read(unsigned count) {
    if (m_available < count) Refill();
    const std::uint32_t value = Peek(count);
    Consume(count);
    return value;
  }

  unsigned Available() const { return m_available; }
  // Bits consumed since the start of the data.
  std::uint64_t Position() const { return std::uint64_t{m_next} * 8 - m_available; }
  std::uint64_t TotalBits() const { return std::uint64_t{m_size} * 8; }
  // True once a consumed bit lay past the end of the data.
  bool Overrun() const { return Position() > TotalBits(); }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_next = 0;  // the next byte to load; passes m_size while zeros are supplied
  std::uint64_t m_buffer = 0;
  unsigned m_available = 0;
};

}  // namespace zentrova
