#include "image/FirmwareConversion.h"

#include <algorithm>

namespace zentrova {

FirmwareConversion::FirmwareConversion() : buffer_(kBufferSize, 0) {}

void FirmwareConversion::Begin(std::uint32_t baseAddress) {
  std::fill_n(buffer_.begin(), dirtyEnd_, std::uint8_t{0});
  dirtyEnd_ = 0;
  baseAddress_ = baseAddress;
  imageEnd_ = baseAddress;
  lineLength_ = 0;
}

std::optional<std::span<const std::uint8_t>> FirmwareConversion::Convert(
    TextInput& input, std::uint32_t baseAddress) {
  Begin(baseAddress);
  while (ReadSRecordLine(input) != 0) {
    if (ParseSRecordLine(Line()) != LineResult::Accepted) return std::nullopt;
  }
  if (input.Failed()) return std::nullopt;
  return Image();
}

// One line per call, with the firmware reader's own rules: at most 1023
// characters are read; a 0xFF byte is dropped (the end of the input reads as
// one, so reads past the end drop too); LF, CR or TAB ends the line. A line
// longer than 1023 characters therefore comes back in pieces, and an empty line
// comes back as a line (count 1) that the parser rejects.
std::size_t FirmwareConversion::ReadSRecordLine(TextInput& input) {
  constexpr int kDropped = 0xFF;
  std::size_t stored = 0;
  for (std::size_t reads = 0; reads < kLineSize - 1; ++reads) {
    const int c = input.Get();
    if (c == TextInput::kEnd || c == kDropped) continue;
    if (c == '\n' || c == '\r' || c == '\t') {
      m_szLine[stored] = '\0';
      lineLength_ = stored;
      return stored + 1;
    }
    m_szLine[stored++] = static_cast<char>(c);
  }
  // No line end within the reads: the text is what was stored, no more (the
  // bytes behind it are a previous line's and belong to no record).
  lineLength_ = stored;
  return stored;
}

LineResult FirmwareConversion::ParseSRecordLine(std::string_view line) {
  const RecordType record = ReadRecordType(line);
  if (record.result != LineResult::Accepted) return record.result;
  if (record.type >= 4 && record.type <= 6) return LineResult::ForbiddenType;
  if (!IsDataRecordType(record.type)) return LineResult::Accepted;  // 0, 7, 8, 9

  const std::optional<DataRecord> data = ReadDataRecord(line, record.type);
  if (!data) return LineResult::Malformed;
  // Unsigned on purpose: an address below the base wraps to a huge offset and
  // fails the range test like one beyond the buffer.
  const std::uint32_t offset = data->address - baseAddress_;
  if (std::uint64_t{offset} + data->count > kBufferSize) return LineResult::OutOfRange;

  data->CopyData(buffer_.data() + offset);
  dirtyEnd_ = std::max(dirtyEnd_, offset + data->count);
  // The image ends where the last data record ends, not at the highest end.
  imageEnd_ = data->address + data->count;
  return LineResult::Accepted;
}

std::span<const std::uint8_t> FirmwareConversion::Image() const {
  // imageEnd_ only ever takes ends that passed the range test, so the
  // length lies within 0..kBufferSize.
  return {buffer_.data(), imageEnd_ - baseAddress_};
}

}  // namespace zentrova
