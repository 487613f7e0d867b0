#pragma once

// Where the compressed stream goes. The bit writer hands over whole chunks, so
// the virtual call is paid once per chunk, never per byte.

#include <cstdint>
#include <span>
#include <vector>

namespace zentrova {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

// Collects the stream in memory, for tests, benchmarks and CompressBytes.
class VectorByteSink final : public ByteSink {
 public:
  void Write(std::span<const std::uint8_t> bytes) override {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace zentrova
