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

namespace zentrova {

// What a line parser made of one line. The values are the parsers' codes;
// they never leave a conversion, which reports only success or failure.
enum class LineResult : int {
  Accepted = 0,
  NotARecord = -1,     // position 0 is not "S" (an empty line included)
  ForbiddenType = -2,  // types 4, 5, 6 in a firmware file
  TypeNotDigit = -3,   // position 1 is not 0..9
  OutOfRange = -4,     // the data would fall outside the conversion buffer
  Malformed = -5,      // byte count below address + checksum, or the line too short for it
};

// The type digit 0..9 of `line`, or the result that rejects the line.
struct RecordType {
  LineResult result;
  int type;  // valid when result is Accepted
};
RecordType ReadRecordType(std::string_view line);

inline bool IsDataRecordType(int type) { return type >= 1 && type <= 3; }

// The fields of a data record (type 1, 2 or 3).
struct DataRecord {
  std::uint32_t address;
  std::uint32_t count;    // data bytes: N minus the address bytes minus 1
  std::string_view data;  // exactly 2 * count characters of `line`

  // Decodes the data into `out`, which holds at least `count` bytes.
  void CopyData(std::uint8_t* out) const;
};

// Reads the fields of a data record of `type`; nullopt when it is malformed:
// fewer than 4 characters, N smaller than the address bytes plus the checksum
// byte, or fewer than 4 + 2 N characters (the checksum's digits included).
std::optional<DataRecord> ReadDataRecord(std::string_view line, int type);

}  // namespace zentrova
