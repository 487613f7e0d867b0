#include "image/FirmwareConversion.h"

#include <algorithm>

namespace zentrova {

FirmwareConversion::FirmwareConversion() : m_buffer(kBufferSize) {}

void FirmwareConversion::Begin(std::uint32_t baseAddress) {
  std::fill_n(m_buffer.begin(), m_dirtyEnd, std::uint8_t{0});
  m_dirtyEnd = 0;
  m_baseAddress = baseAddress;
  m_imageEnd = baseAddress;
  m_lineLength = 0;
  m_pieceLine = 1;
  m_pieceColumn = 1;
  m_splitBefore = LineSplit::None;
  m_splitAfter = LineSplit::None;
  m_lastRejection.reset();
}

std::optional<std::span<const std::uint8_t>> FirmwareConversion::Convert(
    TextInput& input, std::uint32_t baseAddress) {
  Begin(baseAddress);
  while (ReadSRecordLine(input) != 0) {
    const LineResult result = ParseSRecordLine(Line());
    if (result != kAccepted) {
      Reject(*result, input);
      return std::nullopt;
    }
  }
  if (input.Failed()) {
    Reject(RejectReason::SourceUnreadable, input);
    return std::nullopt;
  }
  return Image();
}

void FirmwareConversion::Reject(RejectReason reason, TextInput& input) {
  if (input.Failed()) {
    // The text was cut where the read failed: that is the fault, not the text.
    m_lastRejection = LineRejection{.lineNumber = input.Line(),
                                    .column = input.Column(),
                                    .reason = RejectReason::SourceUnreadable};
    return;
  }
  // An empty line with nothing but blank lines after it is the common slip of
  // a line end after the last record; reading on to tell costs no more than
  // those blank lines.
  if (reason == RejectReason::Blank && m_splitBefore == LineSplit::None &&
      m_splitAfter == LineSplit::None && input.RestIsBlank()) {
    reason = RejectReason::BlankAtEnd;
  }
  m_lastRejection = LineRejection{.lineNumber = m_pieceLine,
                                  .column = m_pieceColumn,
                                  .recordType = RecordTypeDigit(Line()),
                                  .reason = reason,
                                  .splitBefore = m_splitBefore,
                                  .splitAfter = m_splitAfter};
}

// One line per call, with the firmware reader's own rules: at most 1023
// characters are read; a 0xFF byte is dropped (the end of the input reads as
// one, so reads past the end drop too); LF, CR or TAB ends the line. A line
// longer than 1023 characters therefore comes back in pieces, and an empty line
// comes back as a line (count 1) that the parser rejects. Each piece notes
// where it starts in the source and what cut its line before it.
std::size_t FirmwareConversion::ReadSRecordLine(TextInput& input) {
  constexpr int kDropped = 0xFF;
  // Every other character is stored as it is read: those come in runs.
  static constexpr TextInput::RunStops kLineStops("\t\xff");
  m_pieceLine = input.Line();
  m_pieceColumn = input.Column();
  m_splitBefore = m_splitAfter;
  std::size_t stored = 0;
  bool ended = false;
  for (std::size_t reads = 0; reads < kLineSize - 1;) {
    const std::string_view run = input.TakeRun(kLineSize - 1 - reads, kLineStops);
    std::copy(run.begin(), run.end(), m_line.begin() + stored);
    stored += run.size();
    reads += run.size();
    if (reads == kLineSize - 1) break;

    const int c = input.Get();
    ++reads;
    // Once the input has ended every later read ends too: the reads left
    // would drop nothing but ends.
    ended = c == TextInput::kEnd;
    if (ended) break;
    if (c == kDropped) continue;
    if (c == '\n' || c == '\r' || c == '\t') {
      m_splitAfter = c == '\n'   ? LineSplit::None
                     : c == '\r' ? LineSplit::CarriageReturn
                                 : LineSplit::Tab;
      m_line[stored] = '\0';
      m_lineLength = stored;
      return stored + 1;
    }
    // A plain character: the run stopped at the end of the input's buffer.
    m_line[stored++] = static_cast<char>(c);
  }
  // No line end within the reads: the text is what was stored, no more (the
  // bytes behind it are a previous line's and belong to no record). Unless
  // the input ended, the rest of the line comes as the next piece.
  m_splitAfter = ended ? LineSplit::None : LineSplit::LengthLimit;
  m_lineLength = stored;
  return stored;
}

LineResult FirmwareConversion::ParseSRecordLine(std::string_view line) {
  const RecordType record = ReadRecordType(line);
  if (record.result != kAccepted) return record.result;
  if (record.type >= 4 && record.type <= 6) return RejectReason::TypeNotAccepted;
  if (!IsDataRecordType(record.type)) return kAccepted;  // 0, 7, 8, 9

  DataRecord data;
  if (const LineResult malformed = ReadDataRecord(line, record.type, data)) return malformed;
  // Unsigned on purpose: an address below the base wraps to a huge offset and
  // fails the range test like one beyond the buffer.
  const std::uint32_t offset = data.address - m_baseAddress;
  if (std::uint64_t{offset} + data.count > kBufferSize) {
    // A record that starts inside the buffer runs past its end; one that
    // starts outside lies below the base when its address does.
    const bool below = offset >= kBufferSize && data.address < m_baseAddress;
    return below ? RejectReason::BelowBase : RejectReason::BeyondImage;
  }

  data.CopyData(m_buffer.data() + offset);
  m_dirtyEnd = std::max(m_dirtyEnd, offset + data.count);
  // The image ends where the last data record ends, not at the highest end.
  m_imageEnd = data.address + data.count;
  return kAccepted;
}

std::span<const std::uint8_t> FirmwareConversion::Image() const {
  // m_imageEnd only ever takes ends that passed the range test, so the
  // length lies within 0..kBufferSize.
  return {m_buffer.data(), m_imageEnd - m_baseAddress};
}

}  // namespace zentrova
