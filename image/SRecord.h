#pragma once

// One Motorola S-record line, as both conversions read it:
//
//   position 0      "S"
//   position 1      record type, a decimal digit
//   positions 2..3  byte count N: address bytes + data bytes + checksum byte
//   then            the address, 4/6/8 hex digits for types 1/2/3
//   then            the data, two hex digits a byte
//   then            the checksum (two digits, never checked); the rest is ignored
//
// Every field goes through HexToUInt, so a field with a non-hex character has
// the value of the digits before it. A record whose fields do not fit its line
// is malformed: nothing outside the line is ever read.

#include <cstdint>
#include <optional>
#include <string_view>

// RejectReason and LineRejection: the conversions' report of why they failed.
// They live with their texts in res/, which image/ links (see there).
#include "image/LineRejection.h"

namespace zentrova {

// What a line parser made of one line: nothing when it accepted the line,
// else the reason it rejected it. Only the reasons about one line occur here:
// Blank, NotARecord, TypeNotDigit, TypeNotAccepted, CountTooSmall,
// LineCutShort, BelowBase, BeyondImage, OutsideModuleBuffer.
using LineResult = std::optional<RejectReason>;
inline constexpr LineResult kAccepted = std::nullopt;

// The type digit 0..9 of `line`, or the result that rejects the line: Blank
// for an empty line, NotARecord, TypeNotDigit.
struct RecordType {
  LineResult result;
  int type;  // valid when result is kAccepted
};
RecordType ReadRecordType(std::string_view line);

// The type digit of `line` as a rejection reports it: 0..9, or -1.
int RecordTypeDigit(std::string_view line);

inline bool IsDataRecordType(int type) { return type >= 1 && type <= 3; }

// The fields of a data record (type 1, 2 or 3).
struct DataRecord {
  std::uint32_t address = 0;
  std::uint32_t count = 0;  // data bytes: N minus the address bytes minus 1
  std::string_view data;    // exactly 2 * count characters of `line`

  // Decodes the data into `out`, which holds at least `count` bytes.
  void CopyData(std::uint8_t* out) const;
};

// Reads the fields of a data record of `type` into `record`. Rejects a
// malformed record: CountTooSmall when N is smaller than the address bytes
// plus the checksum byte; LineCutShort when the line has fewer than 4
// characters or fewer than 4 + 2 N (the checksum's digits included).
LineResult ReadDataRecord(std::string_view line, int type, DataRecord& record);

}  // namespace zentrova
