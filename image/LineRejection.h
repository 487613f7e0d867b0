#pragma once

// Why an S-record conversion failed: the first rejected line and what was
// wrong with it, as the conversions report it. A plain value; the words for
// it are in explain/RejectionWords. Standard library only.

#include <cstddef>

namespace zentrova {

// What rejected a conversion: a line's fault, or the file's as a whole.
enum class RejectReason {
  Blank,                // the text is empty: a blank line that other text follows, or in a
                        // firmware file an empty piece next to a TAB or CR
  BlankAtEnd,           // a whole blank line with nothing but blank lines after it to the end
  NotARecord,           // position 0 of a non-empty line is not "S"
  TypeNotDigit,         // position 1 is not a digit 0..9 (or the line is "S" alone)
  TypeNotAccepted,      // a record of type 4, 5 or 6 in a firmware file
  CountTooSmall,        // a data record's byte count is below its address bytes plus the checksum
  LineCutShort,         // a data record's line ends before the characters its byte count calls for
  BelowBase,            // firmware: the record's address lies below the base address
  BeyondImage,          // firmware: the record ends past the 0x1F0000-byte image buffer
  OutsideModuleBuffer,  // module: the record ends past the 0x100000-byte module buffer
  NoDataRecord,         // module: the file holds no S1, S2 or S3 record (concerns no one line)
  SourceUnreadable,     // reading the file failed part-way through (the line tells where)
};

// Where the firmware reader cut a line around the rejected text. It ends a
// record at a CR or a TAB as well as at a line end, and reads at most 1023
// characters a time, so the rejected text may be a piece of its line.
enum class LineSplit {
  None,            // no cut: the line starts or ends there (always so in a user-module file)
  Tab,             // a TAB
  CarriageReturn,  // a CR not followed by LF
  LengthLimit,     // the 1023 characters of one read were used up
};

// The first rejection a conversion met.
struct LineRejection {
  // The line as an editor counts it, from 1: LF ends a line, CR LF counts as
  // one line end, a lone CR or a TAB does not. 0 when no one line is at fault
  // (NoDataRecord).
  std::size_t lineNumber = 0;
  // Where the rejected text starts in that line, counting its bytes from 1:
  // 1 unless splitBefore says a piece before it was cut off; 0 with
  // lineNumber 0.
  std::size_t column = 0;
  // The record type digit 0..9, or -1 when the text has none (Blank,
  // BlankAtEnd, NotARecord, TypeNotDigit, NoDataRecord, SourceUnreadable).
  int recordType = -1;
  RejectReason reason = RejectReason::NotARecord;
  LineSplit splitBefore = LineSplit::None;  // what ended the piece of the line before the text
  LineSplit splitAfter = LineSplit::None;   // what ended the text short of its line end

  bool operator==(const LineRejection&) const = default;
};

}  // namespace zentrova
