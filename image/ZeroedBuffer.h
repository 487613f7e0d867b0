#pragma once

// A fixed-size byte buffer that starts zeroed without a byte being written.
//
// The conversion buffers are large (1 MiB and 1984 KiB), one program run
// makes both, and a conversion touches only the part its records fill.
// Zeroing them when they are made touched every page of both: several
// milliseconds of page faults before the first line was read, most of a
// conversion's time. Here the pages come from the system already zeroed, on
// first use; and a buffer that fills most of a 2 MiB huge page asks for one,
// so that filling it takes one fault instead of about five hundred.

#include <cstddef>
#include <cstdint>

namespace zentrova {

class ZeroedBuffer {
 public:
  // Throws std::bad_alloc when memory is short, as a vector would.
  explicit ZeroedBuffer(std::size_t size);
  ~ZeroedBuffer();
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

  std::uint8_t* data() { return m_bytes; }
  const std::uint8_t* data() const { return m_bytes; }
  std::size_t size() const { return m_size; }
  std::uint8_t* begin() { return m_bytes; }
  std::uint8_t* end() { return m_bytes + m_size; }

 private:
  std::uint8_t* m_bytes = nullptr;
  std::size_t m_size = 0;
  std::size_t m_mappedSize = 0;  // 0: from calloc
};

}  // namespace zentrova
