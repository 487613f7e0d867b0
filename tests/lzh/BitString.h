#pragma once

// A test-side bit writer for hand-built expected streams: fields are appended
// most significant bit first, the way the stream format reads.

#include <cstdint>
#include <string>
#include <vector>

namespace zentrova::test {

class BitString {
 public:
  // Appends `value` in `width` bits.
  BitString& Field(unsigned width, unsigned value) {
    for (unsigned bit = width; bit-- > 0;) m_bits.push_back((value >> bit) & 1u ? '1' : '0');
    return *this;
  }
  // Appends a code given as text, such as "110".
  BitString& Code(const std::string& code) {
    m_bits += code;
    return *this;
  }
  std::size_t Size() const { return m_bits.size(); }
  // The bytes, the last one completed with zero bits.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> bytes((m_bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < m_bits.size(); ++i) {
      if (m_bits[i] == '1')
        bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80u >> (i % 8)));
    }
    return bytes;
  }

 private:
  std::string m_bits;
};

}  // namespace zentrova::test
