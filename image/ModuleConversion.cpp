#include "image/ModuleConversion.h"

#include <algorithm>

namespace zentrova {

ModuleConversion::ModuleConversion() : m_buffer(kBufferSize) {}

void ModuleConversion::Begin() {
  if (m_lowAddress < m_highAddress) {
    std::fill(m_buffer.begin() + m_lowAddress, m_buffer.begin() + m_highAddress, std::uint8_t{0});
  }
  m_lowAddress = kBufferSize;
  m_highAddress = 0;
  m_lastRejection.reset();
}

std::optional<ModuleImage> ModuleConversion::Convert(TextInput& input) {
  Begin();
  for (std::size_t lineNumber = input.Line(); ReadLine(input, m_line); lineNumber = input.Line()) {
    const LineResult result = ParseUserModuleLine(m_line);
    if (input.Failed()) break;  // the line was cut where the read failed
    if (result != kAccepted) {
      RejectReason reason = *result;
      // An empty line with nothing but blank lines after it is the common
      // slip of a line end after the last record.
      if (reason == RejectReason::Blank && input.RestIsBlank()) reason = RejectReason::BlankAtEnd;
      m_lastRejection = LineRejection{.lineNumber = lineNumber,
                                      .column = 1,
                                      .recordType = RecordTypeDigit(m_line),
                                      .reason = reason};
      return std::nullopt;
    }
  }
  if (input.Failed()) {
    m_lastRejection = LineRejection{.lineNumber = input.Line(),
                                    .column = input.Column(),
                                    .reason = RejectReason::SourceUnreadable};
    return std::nullopt;
  }
  // No data record leaves the low address above the high one.
  if (m_lowAddress > m_highAddress) {
    m_lastRejection = LineRejection{.reason = RejectReason::NoDataRecord};
    return std::nullopt;
  }
  return ModuleImage{m_lowAddress, {m_buffer.data() + m_lowAddress, m_highAddress - m_lowAddress}};
}

// A record's fields end by character 4 + 2 * 255 (the largest byte count);
// what follows is never parsed. Keeping only a prefix of each line bounds the
// memory whatever a line's length, with the same result on every input.
constexpr std::size_t kLineKept = 1024;
static_assert(kLineKept >= 4 + 2 * 255, "a whole record of the largest byte count must fit");

bool ModuleConversion::ReadLine(TextInput& input, std::string& line) {
  // Only LF ends a line: everything else is kept, and comes in runs up to the
  // CRs, LFs and Ctrl-Z that Get() reads one by one.
  static constexpr TextInput::RunStops kLineStops("");
  line.clear();
  bool readAny = false;
  for (;;) {
    const std::string_view run = input.TakeRun(std::string_view::npos, kLineStops);
    line.append(run.substr(0, kLineKept - line.size()));  // never more than kLineKept
    readAny = readAny || !run.empty();
    const int c = input.Get();
    if (c == TextInput::kEnd) return readAny;
    if (c == '\n') return true;
    readAny = true;
    if (line.size() < kLineKept) line.push_back(static_cast<char>(c));
  }
}

LineResult ModuleConversion::ParseUserModuleLine(std::string_view line) {
  const RecordType record = ReadRecordType(line);
  if (record.result != kAccepted) return record.result;
  if (!IsDataRecordType(record.type)) return kAccepted;  // 0, 4..9 are ignored

  DataRecord data;
  if (const LineResult malformed = ReadDataRecord(line, record.type, data)) return malformed;
  const std::uint64_t end = std::uint64_t{data.address} + data.count;
  if (end > kBufferSize) return RejectReason::OutsideModuleBuffer;

  m_lowAddress = std::min(m_lowAddress, data.address);
  m_highAddress = std::max(m_highAddress, static_cast<std::uint32_t>(end));
  data.CopyData(m_buffer.data() + data.address);
  return kAccepted;
}

}  // namespace zentrova
