#pragma once

// The user-module conversion: S-records with absolute addresses, placed into
// a buffer of 0x100000 bytes (1 MiB). The image runs from the lowest address
// written to the highest end; a file without data records fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/SRecord.h"
#include "image/TextInput.h"
#include "image/ZeroedBuffer.h"

namespace zentrova {

struct ModuleImage {
  std::uint32_t lowAddress;             // the module's lowest data address
  std::span<const std::uint8_t> bytes;  // from lowAddress up to the highest end
};

class ModuleConversion {
 public:
  static constexpr std::uint32_t kBufferSize = 0x100000;

  // Allocates the conversion buffer once, zeroed.
  ModuleConversion();

  // Converts all of `input`. The image, a view into this object's buffer,
  // stays valid until the next conversion. nullopt when a line is rejected,
  // the input cannot be read or no data record was accepted; LastRejection()
  // then says which line and why.
  std::optional<ModuleImage> Convert(TextInput& input);
  // Why the last Convert failed: the first rejected line (a failed read
  // overrides whatever the text read so far made of it), or NoDataRecord
  // with line 0. Empty after a Convert that succeeded.
  const std::optional<LineRejection>& LastRejection() const { return m_lastRejection; }

  // The steps of Convert, for the fuzz targets and tests.
  // Starts a conversion: zeroes the stretch the previous one wrote, resets
  // the low and high addresses to 0x100000 and 0 and forgets the last
  // rejection.
  void Begin();
  // Reads the next line into `line` by the usual text rules: LF ends it (CR LF
  // has become LF), a lone CR stays in it, no length limit, a last line
  // without LF counts. False when the input is exhausted.
  static bool ReadLine(TextInput& input, std::string& line);
  // Accepts `line` into the image, or says why it is rejected.
  LineResult ParseUserModuleLine(std::string_view line);
  std::uint32_t LowAddress() const { return m_lowAddress; }
  std::uint32_t HighAddress() const { return m_highAddress; }

 private:
  ZeroedBuffer m_buffer;  // index: the address itself
  std::string m_line;     // reused from line to line
  std::optional<LineRejection> m_lastRejection;
  // Every write lies in [m_lowAddress, m_highAddress): both move before a store.
  std::uint32_t m_lowAddress = kBufferSize;
  std::uint32_t m_highAddress = 0;
};

}  // namespace zentrova
