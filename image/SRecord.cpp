#include "image/SRecord.h"

#include "image/HexToUInt.h"

namespace zentrova {
namespace {

constexpr std::size_t kCountPosition = 2;
constexpr std::size_t kAddressPosition = 4;

}  // namespace

RecordType ReadRecordType(std::string_view line) {
  if (line.empty()) return {RejectReason::Blank, 0};
  if (line[0] != 'S') return {RejectReason::NotARecord, 0};
  if (line.size() < 2 || line[1] < '0' || line[1] > '9') return {RejectReason::TypeNotDigit, 0};
  return {kAccepted, line[1] - '0'};
}

int RecordTypeDigit(std::string_view line) {
  const RecordType record = ReadRecordType(line);
  return record.result == kAccepted ? record.type : -1;
}

LineResult ReadDataRecord(std::string_view line, int type, DataRecord& record) {
  if (line.size() < kAddressPosition) return RejectReason::LineCutShort;
  const std::uint32_t byteCount = HexToUInt(line.substr(kCountPosition, 2));
  // Types 1, 2, 3 carry 2, 3, 4 address bytes.
  const auto addressBytes = static_cast<std::uint32_t>(type + 1);
  if (byteCount < addressBytes + 1) return RejectReason::CountTooSmall;
  // N is two digits, so 4 + 2 N stays far below any overflow.
  if (line.size() < kAddressPosition + 2 * std::size_t{byteCount}) {
    return RejectReason::LineCutShort;
  }

  const std::size_t addressDigits = 2 * std::size_t{addressBytes};
  record.address = HexToUInt(line.substr(kAddressPosition, addressDigits));
  record.count = byteCount - addressBytes - 1;
  record.data = line.substr(kAddressPosition + addressDigits, 2 * std::size_t{record.count});
  return kAccepted;
}

void DataRecord::CopyData(std::uint8_t* out) const {
  // ReadDataRecord made `data` exactly 2 * count characters long.
  const char* digits = data.data();
  for (std::uint32_t i = 0; i < count; ++i, digits += 2) {
    const std::uint8_t high = kHexDigitValues[static_cast<unsigned char>(digits[0])];
    const std::uint8_t low = kHexDigitValues[static_cast<unsigned char>(digits[1])];
    // Two digits are the common case; a pair with any other character is
    // rare and goes the one way every field is read.
    out[i] = (high | low) < 16 ? static_cast<std::uint8_t>(high << 4 | low)
                               : static_cast<std::uint8_t>(HexToUInt({digits, 2}));
  }
}

}  // namespace zentrova
