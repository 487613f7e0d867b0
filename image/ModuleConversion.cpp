#include "image/ModuleConversion.h"

#include <algorithm>

namespace zentrova {

ModuleConversion::ModuleConversion() : buffer_(kBufferSize, 0) {}

void ModuleConversion::Begin() {
  if (lowAddress_ < highAddress_) {
    std::fill(buffer_.begin() + lowAddress_, buffer_.begin() + highAddress_, std::uint8_t{0});
  }
  lowAddress_ = kBufferSize;
  highAddress_ = 0;
  lastRejection_.reset();
}

std::optional<ModuleImage> ModuleConversion::Convert(TextInput& input) {
  Begin();
  for (std::size_t lineNumber = input.Line(); ReadLine(input, line_); lineNumber = input.Line()) {
    const LineResult result = ParseUserModuleLine(line_);
    if (input.Failed()) break;  // the line was cut where the read failed
    if (result != kAccepted) {
      RejectReason reason = *result;
      // An empty line with nothing but blank lines after it is the common
      // slip of a line end after the last record.
      if (reason == RejectReason::Blank && input.RestIsBlank()) reason = RejectReason::BlankAtEnd;
      lastRejection_ = LineRejection{.lineNumber = lineNumber,
                                     .column = 1,
                                     .recordType = RecordTypeDigit(line_),
                                     .reason = reason};
      return std::nullopt;
    }
  }
  if (input.Failed()) {
    lastRejection_ = LineRejection{.lineNumber = input.Line(),
                                   .column = input.Column(),
                                   .reason = RejectReason::SourceUnreadable};
    return std::nullopt;
  }
  // No data record leaves the low address above the high one.
  if (lowAddress_ > highAddress_) {
    lastRejection_ = LineRejection{.reason = RejectReason::NoDataRecord};
    return std::nullopt;
  }
  return ModuleImage{lowAddress_, {buffer_.data() + lowAddress_, highAddress_ - lowAddress_}};
}

// A record's fields end by character 4 + 2 * 255 (the largest byte count);
// what follows is never parsed. Keeping only a prefix of each line bounds the
// memory whatever a line's length, with the same result on every input.
constexpr std::size_t kLineKept = 1024;
static_assert(kLineKept >= 4 + 2 * 255, "a whole record of the largest byte count must fit");

bool ModuleConversion::ReadLine(TextInput& input, std::string& line) {
  line.clear();
  int c = input.Get();
  if (c == TextInput::kEnd) return false;
  for (; c != TextInput::kEnd && c != '\n'; c = input.Get()) {
    if (line.size() < kLineKept) line.push_back(static_cast<char>(c));
  }
  return true;
}

LineResult ModuleConversion::ParseUserModuleLine(std::string_view line) {
  const RecordType record = ReadRecordType(line);
  if (record.result != kAccepted) return record.result;
  if (!IsDataRecordType(record.type)) return kAccepted;  // 0, 4..9 are ignored

  DataRecord data;
  if (const LineResult malformed = ReadDataRecord(line, record.type, data)) return malformed;
  const std::uint64_t end = std::uint64_t{data.address} + data.count;
  if (end > kBufferSize) return RejectReason::OutsideModuleBuffer;

  lowAddress_ = std::min(lowAddress_, data.address);
  highAddress_ = std::max(highAddress_, static_cast<std::uint32_t>(end));
  data.CopyData(buffer_.data() + data.address);
  return kAccepted;
}

}  // namespace zentrova
