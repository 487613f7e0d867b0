#pragma once

// Reads bit fields most significant bit first, the way BitWriter writes them.
//
// The next bits wait in a 64-bit buffer, left-aligned: the top `available_`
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
      : data_(bytes.data()), size_(bytes.size()) {}

  // Makes at least kRefilledBits bits available.
  void Refill() {
    if (available_ >= kRefilledBits) return;
    if (size_ >= 8 && next_ <= size_ - 8) {
      // Load eight bytes at once and keep as many whole bytes as fit below
      // the available bits; the bits of the next byte that do not fit stay
      // in the buffer's lowest bits as copies (see above).
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      buffer_ |= word >> available_;
      next_ += (63 - available_) / 8;
      available_ |= 56;  // available_ + 8 * the bytes kept
      return;
    }
    while (available_ < kRefilledBits) {
      const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
      ++next_;
      buffer_ |= byte << (56 - available_);
      available_ += 8;
    }
  }

  // The next `count` bits (1..32; at most Available()) without consuming them.
  std::uint32_t Peek(unsigned count) const {
    return static_cast<std::uint32_t>(buffer_ >> (64 - count));
  }
  // Drops `count` bits (0..32; at most Available()).
  void Consume(unsigned count) {
    buffer_ <<= count;
    available_ -= count;
  }
  // Reads a field of `count` bits (1..32), refilling first when needed.
  std::uint32_t Read(unsigned count) {
    if (available_ < count) Refill();
    const std::uint32_t value = Peek(count);
    Consume(count);
    return value;
  }

  unsigned Available() const { return available_; }
  // Bits consumed since the start of the data.
  std::uint64_t Position() const { return std::uint64_t{next_} * 8 - available_; }
  std::uint64_t TotalBits() const { return std::uint64_t{size_} * 8; }
  // True once a consumed bit lay past the end of the data.
  bool Overrun() const { return Position() > TotalBits(); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;  // the next byte to load; passes size_ while zeros are supplied
  std::uint64_t buffer_ = 0;
  unsigned available_ = 0;
};

}  // namespace zentrova
