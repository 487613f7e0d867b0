#pragma once

// The firmware conversion: S-records whose addresses count from a base
// address, placed into a buffer of 0x1F0000 bytes (1984 KiB). The image runs
// from the base address to the end of the last data record in file order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/SRecord.h"
#include "image/TextInput.h"
#include "image/ZeroedBuffer.h"

namespace zentrova {

class FirmwareConversion {
 public:
  static constexpr std::uint32_t kBufferSize = 0x1F0000;
  // A line of at most 1023 characters and its terminating zero.
  static constexpr std::size_t kLineSize = 1024;

  // Allocates the conversion buffer once, zeroed.
  FirmwareConversion();

  // Converts all of `input` relative to `baseAddress`. The image, a view into
  // this object's buffer, stays valid until the next conversion. nullopt when
  // a line is rejected or the input cannot be read; LastRejection() then says
  // which line and why.
  std::optional<std::span<const std::uint8_t>> Convert(TextInput& input, std::uint32_t baseAddress);
  // Why the last Convert failed: the first rejected line (a failed read
  // overrides whatever the text read so far made of it). Empty after a
  // Convert that succeeded.
  const std::optional<LineRejection>& LastRejection() const { return m_lastRejection; }

  // The steps of Convert, for the fuzz targets and tests.
  // Starts a conversion: zeroes every byte the previous one wrote, so no byte
  // of an earlier image shows through the gaps of this one.
  void Begin(std::uint32_t baseAddress);
  // Reads the next line into the line buffer (see the .cpp for its rules).
  // Returns the characters stored, plus one when a line end was met; 0 when
  // the input is exhausted.
  std::size_t ReadSRecordLine(TextInput& input);
  // The characters the last ReadSRecordLine stored.
  std::string_view Line() const { return {m_line.data(), m_lineLength}; }
  // Accepts `line` into the image, or says why it is rejected.
  LineResult ParseSRecordLine(std::string_view line);
  // Base address up to the end of the last data record accepted.
  std::span<const std::uint8_t> Image() const;

 private:
  // Records why Convert stops at the text in the line buffer.
  void Reject(RejectReason reason, TextInput& input);

  ZeroedBuffer m_buffer;  // index: address minus base address
  std::array<char, kLineSize> m_line{};
  std::size_t m_lineLength = 0;
  // Where the text in the line buffer starts in the source, what cut its line
  // before it, and what ended it (the cut before the next piece).
  std::size_t m_pieceLine = 1;
  std::size_t m_pieceColumn = 1;
  LineSplit m_splitBefore = LineSplit::None;
  LineSplit m_splitAfter = LineSplit::None;
  std::optional<LineRejection> m_lastRejection;
  std::uint32_t m_baseAddress = 0;
  std::uint32_t m_imageEnd = 0;  // end address of the last data record, or the base
  std::uint32_t m_dirtyEnd = 0;  // every byte at or above this offset is zero
};

}  // namespace zentrova
