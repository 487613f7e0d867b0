/*
 * Converts small S-record texts and checks the images, the reported rejections and the files left
 * behind. The fixture tests write a source into a temporary folder, run a converter over it and
 * read the output back; the others call the line parsers, the in-memory conversions or the path
 * helper directly. Firmware and module conversions treat a lone CR, a TAB and a 0xFF byte
 * differently, so they have separate case tables. One converter serves the cases of a table in
 * turn, so a result must not depend on earlier runs, and a failure report must be read before the
 * next conversion replaces it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/FirmwareConversion.h"
#include "image/ModuleConversion.h"
#include "image/SRecordConverter.h"
#include "image/TextInput.h"
#include "tests/image/TestFiles.h"
#include "tests/support/SRecordText.h"

namespace zentrova {

// Rejections as their fields, so a failed comparison shows which one differs.
void PrintTo(const LineRejection& r, std::ostream* os) {
  *os << "{line " << r.lineNumber << ", column " << r.column << ", type " << r.recordType
      << ", reason " << static_cast<int>(r.reason) << ", split before "
      << static_cast<int>(r.splitBefore) << ", after " << static_cast<int>(r.splitAfter) << "}";
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DataRecordLine;
using test::Ramp;

const std::string kS0 = "S00600004844521B";
const std::string kS9 = "S9030000FC";
// Separates the two conversions: the firmware parser rejects this record with TypeNotAccepted,
// while the module parser skips it. A module case that must fail needs another line, such as "SX".
const std::string kS5 = "S5030001FB";
const Bytes kDeadBeef = {0xDE, 0xAD, 0xBE, 0xEF};

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes joined(a);
  for (const std::uint8_t byte : b) joined.push_back(byte);
  return joined;
}

class SRecordConverterTest : public test::TempDirTest {
 protected:
  // Converts `text` from a file; the image, or nullopt on failure.
  std::optional<Bytes> ConvertFirmware(const std::string& text, std::uint32_t base) {
    return ConvertFirmware(m_converter, text, base);
  }
  // Takes the converter as a parameter so that a reused one can be compared with a fresh one.
  // Source and output names are fixed, so a later call overwrites the files of an earlier one, but
  // the returned bytes are already in memory.
  std::optional<Bytes> ConvertFirmware(SRecordConverter& converter, const std::string& text,
                                       std::uint32_t base) {
    const std::string source = Write("fw.mot", text);
    const std::string output = PathOf("fw.img");
    const std::string result = converter.ConvertSRecordFile(source, output, base);
    // An empty path is the failure result. It becomes nullopt, which keeps a failed conversion
    // apart from a successful one whose image has no bytes.
    if (result.empty()) return std::nullopt;
    EXPECT_EQ(result, output);
    return ReadBytes(output);
  }

  // The caller gives no base address for a module: the conversion finds the lowest address itself
  // and the bytes start there, so both are compared together.
  struct Module {
    std::uint32_t lowAddress;
    Bytes bytes;
    bool operator==(const Module&) const = default;
  };
  std::optional<Module> ConvertModule(const std::string& text) {
    return ConvertModule(m_converter, text);
  }
  std::optional<Module> ConvertModule(SRecordConverter& converter, const std::string& text) {
    const std::string source = Write("module.mot", text);
    const std::string output = PathOf("inter.img");
    const std::optional<std::uint32_t> low = converter.ConvertUserModuleFile(source, output);
    if (!low) return std::nullopt;
    return Module{*low, ReadBytes(output)};
  }

  SRecordConverter m_converter;
};

// A firmware image begins at the base address and ends behind the data of the record read last,
// not behind the highest one. Reading 0x2000 and then 0x1000 with base 0x1000 gives 16 bytes,
// although the earlier record lies higher. Gaps read as zero.
TEST_F(SRecordConverterTest, FirmwareFilesConvertByTheirRecordsAndLineRules) {
  const std::string at1000 = DataRecordLine(1, 0x1000, Ramp(0x10, 16));
  const std::string at2000 = DataRecordLine(1, 0x2000, Ramp(0x20, 16));
  std::string lowerCase = DataRecordLine(1, 0x1000, kDeadBeef);
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(c));
  // A lower-case s does not start a record, so the S is restored and the hex digits alone stay
  // lower-case.
  lowerCase[0] = 'S';
  std::string badChecksum = DataRecordLine(1, 0x1000, kDeadBeef);
  badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
  const std::string longLine = at1000 + std::string(1100, 'x');

  struct Case {
    const char* name;
    std::string text;
    std::uint32_t base;
    std::optional<Bytes> expected;
  };
  // Filler behind the checksum is ignored, so it can bring a line to the limit of 1023 characters
  // without changing its data. The wrap case computes offsets modulo 2^32: 0 - 0xFFFFFFFC is 4,
  // hence four zero bytes before the data. In an S1 record a count of 03 covers address and
  // checksum alone and gives an empty image; 02 leaves no room for the checksum and fails.
  const Case cases[] = {
      {"gap before the first record is zero", DataRecordLine(2, 0x10004, kDeadBeef) + "\n", 0x10000,
       Concat({0, 0, 0, 0}, kDeadBeef)},
      {"image ends with the last record read", at2000 + "\n" + at1000 + "\n", 0x1000,
       Ramp(0x10, 16)},
      {"S3 record, CR LF line ends",
       kS0 + "\r\n" + DataRecordLine(3, 0x80000000, kDeadBeef) + "\r\n" + kS9 + "\r\n", 0x80000000,
       kDeadBeef},
      {"a lone CR ends a line", DataRecordLine(1, 0, kDeadBeef) + "\r" + kS9, 0, kDeadBeef},
      {"last line without line end", DataRecordLine(1, 0, kDeadBeef), 0, kDeadBeef},
      {"lower-case digits", lowerCase + "\n", 0x1000, kDeadBeef},
      {"wrong checksum accepted", badChecksum + "\n", 0x1000, kDeadBeef},
      {"0xFF bytes are dropped", "S1\xff" + DataRecordLine(1, 0, kDeadBeef).substr(2) + "\xff\n", 0,
       kDeadBeef},
      {"Ctrl-Z ends the input", DataRecordLine(1, 0, kDeadBeef) + "\n\x1a" + "garbage\n\n", 0,
       kDeadBeef},
      {"Ctrl-Z ends the input inside a line", DataRecordLine(1, 0, kDeadBeef) + "\x1a" + "garbage",
       0, kDeadBeef},
      {"1023 characters at the end of the input, no line end",
       at1000 + std::string(1023 - at1000.size(), 'x'), 0x1000, Ramp(0x10, 16)},
      {"1022 characters and CR LF are one line",
       at1000 + std::string(1022 - at1000.size(), 'x') + "\r\n" + kS9 + "\r\n", 0x1000,
       Ramp(0x10, 16)},
      {"only S0 and S9 give an empty image", kS0 + "\n" + kS9 + "\n", 0x1000, Bytes{}},
      {"record without data bytes", "S1031000EC\n", 0x1000, Bytes{}},
      {"offsets wrap past address 0xFFFFFFFF", DataRecordLine(3, 0, kDeadBeef) + "\n", 0xFFFFFFFC,
       Concat({0, 0, 0, 0}, kDeadBeef)},
      {"trailing empty line fails", at1000 + "\n\n", 0x1000, std::nullopt},
      {"TAB inside a line fails", at1000.substr(0, 12) + "\t" + at1000.substr(12) + "\n", 0x1000,
       std::nullopt},
      {"S5 fails", kS0 + "\n" + kS5 + "\n" + kS9 + "\n", 0x1000, std::nullopt},
      {"address one below the base fails", DataRecordLine(1, 0x0FFF, {0x01}) + "\n", 0x1000,
       std::nullopt},
      {"record beyond the buffer fails", DataRecordLine(3, 0x1F0000, {0x01}) + "\n", 0,
       std::nullopt},
      {"line longer than 1023 characters fails", longLine + "\n", 0x1000, std::nullopt},
      {"byte count below address and checksum fails", "S1021000ED\n", 0x1000, std::nullopt},
      {"line cut before its checksum fails", at1000.substr(0, at1000.size() - 2) + "\n", 0x1000,
       std::nullopt},
      {"not a record fails", "hello\n", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertFirmware(c.text, c.base), c.expected);
  }
}

// The last offset inside the buffer is kBufferSize - 1. One data byte there ends exactly at
// kBufferSize, so the image takes up the whole buffer; a bound that is too strict by one would
// reject it.
TEST_F(SRecordConverterTest, FirmwareRecordMayFillTheLastByteOfTheBuffer) {
  const std::uint32_t base = 0x10000;
  const std::optional<Bytes> image = ConvertFirmware(
      DataRecordLine(3, base + FirmwareConversion::kBufferSize - 1, {0x5A}) + "\n", base);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), FirmwareConversion::kBufferSize);
  EXPECT_EQ(image->back(), 0x5A);
  EXPECT_EQ(image->front(), 0x00);
}

// A module image spans from the lowest data address to the highest data end, whatever the order of
// the records. The buffer covers addresses 0 to 0xFFFFF, so one byte at 0xFFFFF fits, while two
// bytes there would end at 0x100001 and fail.
TEST_F(SRecordConverterTest, ModuleFilesConvertByTheirRecordsAndLineRules) {
  const std::string at4000 = DataRecordLine(1, 0x4000, Ramp(0x40, 16));
  const std::string at8000 = DataRecordLine(1, 0x8000, Ramp(0x80, 16));
  // From 0x4000 to the end of the second record at 0x8010 makes 0x4010 bytes. The second record
  // starts at offset 0x8000 - 0x4000 = 0x4000, and the space between stays zero.
  Bytes spread(0x4010, 0);
  std::copy_n(Ramp(0x40, 16).begin(), 16, spread.begin());
  std::copy_n(Ramp(0x80, 16).begin(), 16, spread.begin() + 0x4000);

  struct Case {
    const char* name;
    std::string text;
    std::optional<Module> expected;
  };
  // A lone CR, a TAB or a long tail behind the checksum stays in the line and is ignored. In the
  // lone CR case the second record is therefore part of the first line and adds no data. An S1
  // record holds at most 252 data bytes: a count of 255 less two for the address and one for the
  // checksum.
  const Case cases[] = {
      {"lowest address to highest end", kS0 + "\n" + at8000 + "\n" + at4000 + "\n" + kS9 + "\n",
       Module{0x4000, spread}},
      {"S4, S5, S6 are ignored", kS5 + "\nS4030000FC\nS6\n" + at4000 + "\n",
       Module{0x4000, Ramp(0x40, 16)}},
      {"a lone CR stays in the line", at4000 + "\r" + at8000 + "\r\n",
       Module{0x4000, Ramp(0x40, 16)}},
      {"a TAB stays in the line", at4000 + "\tcomment\n", Module{0x4000, Ramp(0x40, 16)}},
      {"long lines are whole", at4000 + std::string(3000, 'x') + "\n",
       Module{0x4000, Ramp(0x40, 16)}},
      {"the largest record, then a megabyte more on its line",
       DataRecordLine(1, 0x4000, Ramp(0x40, 252)) + std::string(1 << 20, 'x') + "\n",
       Module{0x4000, Ramp(0x40, 252)}},
      {"Ctrl-Z ends the input", at4000 + "\n\x1a" + "\n\nrubbish", Module{0x4000, Ramp(0x40, 16)}},
      {"last byte of the buffer", DataRecordLine(3, 0xFFFFF, {0x77}) + "\n",
       Module{0xFFFFF, {0x77}}},
      {"record beyond the buffer fails", DataRecordLine(3, 0x100000, {0x77}) + "\n", std::nullopt},
      {"record crossing the buffer end fails", DataRecordLine(3, 0xFFFFF, {1, 2}) + "\n",
       std::nullopt},
      {"only S0 and S9 fail", kS0 + "\n" + kS9 + "\n", std::nullopt},
      {"empty file fails", "", std::nullopt},
      {"trailing empty line fails", at4000 + "\n\n", std::nullopt},
      {"line cut before its checksum fails", at4000.substr(0, at4000.size() - 1) + "\n",
       std::nullopt},
      {"type not a digit fails", at4000 + "\nSX\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertModule(c.text), c.expected);
  }
}

// A rejection of the text that starts its line and runs to the line end.
LineRejection Whole(std::size_t line, int type, RejectReason reason) {
  return {line, line == 0 ? 0u : 1u, type, reason, LineSplit::None, LineSplit::None};
}

class SRecordRejectionTest : public SRecordConverterTest {
 protected:
  // Checks the report of a conversion that failed on its text.
  void ExpectRejected(const LineRejection& expected) {
    // Reads the report of the latest conversion, so it must be called before the converter runs
    // again. LastError must be 0, because a rejected text is not a system error.
    EXPECT_EQ(m_converter.LastFailure(), SRecordConverter::FileFailure::Rejected);
    EXPECT_EQ(m_converter.LastError(), 0);
    EXPECT_EQ(m_converter.LastRejection(), expected);
  }
};

// The firmware conversion breaks a line at a TAB, a lone CR or the length limit and parses the
// pieces one by one. The report still gives line and column in the source text, and its two split
// fields tell what broke the line before and after the rejected piece.
TEST_F(SRecordRejectionTest, FirmwareNamesTheLineWhereTheRejectedTextStands) {
  using R = RejectReason;
  using S = LineSplit;
  const std::string at1000 = DataRecordLine(1, 0x1000, Ramp(0x10, 16));  // 44 characters
  std::string sixLines = kS0 + "\n";
  for (int i = 0; i < 5; ++i) sixLines += at1000 + "\n";
  // Columns count from 1: a record of n characters ends at column n, the TAB stands at n + 1 and
  // the next piece starts at n + 2.
  const std::size_t afterRecord = at1000.size() + 2;  // the column behind a record and one TAB

  struct Case {
    const char* name;
    std::string text;
    std::uint32_t base;
    LineRejection expected;
  };
  const Case cases[] = {
      {"S5 record", kS0 + "\n" + kS5 + "\n" + kS9 + "\n", 0x1000, Whole(2, 5, R::TypeNotAccepted)},
      {"S5 record after CR LF line ends", kS0 + "\r\n" + at1000 + "\r\n" + kS5 + "\r\n", 0x1000,
       Whole(3, 5, R::TypeNotAccepted)},
      {"blank line at the end", at1000 + "\n\n", 0x1000, Whole(2, -1, R::BlankAtEnd)},
      {"blank lines, blanks and CR LF at the end", at1000 + "\r\n\r\n \t\r\n\r\n", 0x1000,
       Whole(2, -1, R::BlankAtEnd)},
      {"blank line between records", at1000 + "\n\n" + at1000 + "\n", 0x1000,
       Whole(2, -1, R::Blank)},
      {"TAB behind the record of line 7",
       sixLines + at1000 + "\t; note\n" + kS9 + "\n",
       0x1000,
       {7, afterRecord, -1, R::NotARecord, S::Tab, S::None}},
      {"TAB inside the record of line 7",
       sixLines + at1000.substr(0, 12) + "\t" + at1000.substr(12) + "\n",
       0x1000,
       {7, 1, 1, R::LineCutShort, S::None, S::Tab}},
      {"TAB at the end of line 7",
       sixLines + at1000 + "\t\n",
       0x1000,
       {7, afterRecord, -1, R::Blank, S::Tab, S::None}},
      {"lone CR behind a record",
       at1000 + "\r" + "; note\n",
       0x1000,
       {1, afterRecord, -1, R::NotARecord, S::CarriageReturn, S::None}},
      {"line longer than 1023 characters",
       kS0 + "\n" + at1000 + std::string(1100, 'x') + "\n",
       0x1000,
       {2, 1024, -1, R::NotARecord, S::LengthLimit, S::None}},
      {"line of exactly 1023 characters",
       at1000 + std::string(1023 - at1000.size(), 'x') + "\n",
       0x1000,
       {1, 1024, -1, R::Blank, S::LengthLimit, S::None}},
      {"0xFF bytes count as characters of the line",
       "\xff\xff" + at1000 + "\t" + kS5 + "\n",
       0x1000,
       {1, afterRecord + 2, 5, R::TypeNotAccepted, S::Tab, S::None}},
      // 1000 dropped bytes leave 23 of the 1023 characters read for the record.
      {"0xFF bytes count toward the 1023 characters read",
       std::string(1000, '\xff') + at1000 + "\n",
       0x1000,
       {1, 1, 1, R::LineCutShort, S::None, S::LengthLimit}},
      {"line of exactly 1023 characters with CR LF",
       at1000 + std::string(1023 - at1000.size(), 'x') + "\r\n",
       0x1000,
       {1, 1024, -1, R::Blank, S::LengthLimit, S::None}},
      {"1022 characters, CR LF, then an S5",
       at1000 + std::string(1022 - at1000.size(), 'x') + "\r\n" + kS5 + "\r\n", 0x1000,
       Whole(2, 5, R::TypeNotAccepted)},
      {"Ctrl-Z inside a record", kS0 + "\n" + at1000.substr(0, 20) + "\x1a" + at1000.substr(20),
       0x1000, Whole(2, 1, R::LineCutShort)},
      {"not a record", kS0 + "\nhello\n", 0, Whole(2, -1, R::NotARecord)},
      {"type not a digit", kS0 + "\nSX030000FC\n", 0, Whole(2, -1, R::TypeNotDigit)},
      {"byte count too small", "S1021000ED\n", 0x1000, Whole(1, 1, R::CountTooSmall)},
      {"line cut before its checksum", at1000.substr(0, at1000.size() - 2) + "\n", 0x1000,
       Whole(1, 1, R::LineCutShort)},
      {"last line cut short, no line end", kS0 + "\n" + at1000.substr(0, 20), 0x1000,
       Whole(2, 1, R::LineCutShort)},
      {"address one below the base", DataRecordLine(2, 0x0FFF, {0x01}) + "\n", 0x1000,
       Whole(1, 2, R::BelowBase)},
      {"record beyond the buffer", DataRecordLine(3, 0x1F0000, {0x01}) + "\n", 0,
       Whole(1, 3, R::BeyondImage)},
      {"record crossing the end of the buffer", DataRecordLine(3, 0x1F0FFE, kDeadBeef) + "\n",
       0x1000, Whole(1, 3, R::BeyondImage)},
      // With the base at 0xFFFFF000 the buffer holds addresses 0xFFFFF000 and
      // up and, wrapped, 0 to 0x1EF000.
      {"crossing the end of a buffer that wraps", DataRecordLine(3, 0x1EEFFE, kDeadBeef) + "\n",
       0xFFFFF000, Whole(1, 3, R::BeyondImage)},
      {"below a buffer that wraps", DataRecordLine(3, 0x200000, kDeadBeef) + "\n", 0xFFFFF000,
       Whole(1, 3, R::BelowBase)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertFirmware(c.text, c.base), std::nullopt);
    ExpectRejected(c.expected);
  }
}

TEST_F(SRecordRejectionTest, ModuleNamesTheRejectedLine) {
  using R = RejectReason;
  const std::string at4000 = DataRecordLine(1, 0x4000, Ramp(0x40, 16));
  struct Case {
    const char* name;
    std::string text;
    LineRejection expected;
  };
  const Case cases[] = {
      {"only S0 and S9", kS0 + "\n" + kS9 + "\n", Whole(0, -1, R::NoDataRecord)},
      {"empty file", "", Whole(0, -1, R::NoDataRecord)},
      {"record beyond the buffer", kS0 + "\n" + DataRecordLine(3, 0x100000, {0x77}) + "\n",
       Whole(2, 3, R::OutsideModuleBuffer)},
      {"record crossing the buffer end", DataRecordLine(3, 0xFFFFF, {1, 2}) + "\n",
       Whole(1, 3, R::OutsideModuleBuffer)},
      {"blank line at the end", at4000 + "\n\n", Whole(2, -1, R::BlankAtEnd)},
      {"blank line between records", at4000 + "\n\n" + at4000 + "\n", Whole(2, -1, R::Blank)},
      {"a lone CR does not end a line", at4000 + "\r" + kS5 + "\nSX\n",
       Whole(2, -1, R::TypeNotDigit)},
      {"CR LF ends a line once", at4000 + "\r\n" + kS9 + "\r\nhello\r\n",
       Whole(3, -1, R::NotARecord)},
      {"a line longer than what is kept counts once",
       at4000 + std::string(3000, 'x') + "\n" + kS0 + "\nSX\n", Whole(3, -1, R::TypeNotDigit)},
      {"byte count too small", "S3041000EC\n", Whole(1, 3, R::CountTooSmall)},
      {"line cut before its checksum", at4000.substr(0, at4000.size() - 1) + "\n",
       Whole(1, 1, R::LineCutShort)},
      {"0xFF bytes stay in the line", at4000 + "\n\xff" + at4000 + "\n",
       Whole(2, -1, R::NotARecord)},
      {"Ctrl-Z inside a record", kS0 + "\n" + at4000.substr(0, 20) + "\x1a" + at4000.substr(20),
       Whole(2, 1, R::LineCutShort)},
      {"lone CRs and TABs are characters of the line, not line ends",
       at4000 + "\r\t\r\r\n" + kS9 + "\r\r\n" + kS5 + "\nSX\r\n", Whole(4, -1, R::TypeNotDigit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertModule(c.text), std::nullopt);
    ExpectRejected(c.expected);
  }
}

TEST(SRecordReadFailure, IsReportedWhereReadingStopped) {
  // Reading a folder fails at once.
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // No byte has been read, so the position is the start of the input, with no record type.
  const LineRejection expected{
      1, 1, -1, RejectReason::SourceUnreadable, LineSplit::None, LineSplit::None};
  FirmwareConversion firmware;
  TextInput firmwareInput(folder);
  EXPECT_FALSE(firmware.Convert(firmwareInput, 0).has_value());
  EXPECT_EQ(firmwareInput.Error(), EISDIR);
  EXPECT_EQ(firmware.LastRejection(), expected);
  ModuleConversion module;
  // The same descriptor serves again: the failed read consumed nothing, so this conversion meets
  // the same error.
  TextInput moduleInput(folder);
  EXPECT_FALSE(module.Convert(moduleInput).has_value());
  EXPECT_EQ(module.LastRejection(), expected);
  ::close(folder);
}

TEST_F(SRecordRejectionTest, SuccessAndOtherFailuresClearTheRejection) {
  const std::string good = DataRecordLine(1, 0, kDeadBeef) + "\n";
  ASSERT_FALSE(ConvertFirmware(kS5 + "\n", 0).has_value());
  ASSERT_TRUE(m_converter.LastRejection().has_value());
  ASSERT_TRUE(ConvertFirmware(good, 0).has_value());
  EXPECT_EQ(m_converter.LastFailure(), SRecordConverter::FileFailure::None);
  EXPECT_FALSE(m_converter.LastRejection().has_value());

  ASSERT_FALSE(ConvertModule("\n").has_value());
  ASSERT_TRUE(m_converter.LastRejection().has_value());
  // A file that cannot be opened is a failure without a line to name, so the rejection left by the
  // module conversion above must be gone.
  EXPECT_FALSE(m_converter.ConvertUserModuleFile(PathOf("missing.mot"), PathOf("out.img")));
  EXPECT_EQ(m_converter.LastFailure(), SRecordConverter::FileFailure::SourceUnreadable);
  EXPECT_FALSE(m_converter.LastRejection().has_value());

  // The conversions of text report the same way.
  EXPECT_FALSE(m_converter.ConvertSRecordText(good + "\n", 0).has_value());
  EXPECT_EQ(m_converter.LastFailure(), SRecordConverter::FileFailure::Rejected);
  EXPECT_EQ(m_converter.LastRejection(), Whole(2, -1, RejectReason::BlankAtEnd));
  EXPECT_TRUE(m_converter.ConvertUserModuleText(good).has_value());
  EXPECT_FALSE(m_converter.LastRejection().has_value());
}

TEST_F(SRecordConverterTest, SecondConversionMatchesAFreshConverter) {
  // A fills far and wide (and fails at its end); B leaves gaps where A wrote.
  const std::string firmwareA = DataRecordLine(1, 0x0000, Ramp(0xA0, 32)) + "\n" +
                                DataRecordLine(1, 0x0100, Ramp(0xB0, 32)) + "\n" + kS5 + "\n";
  const std::string firmwareB =
      DataRecordLine(1, 0x0010, kDeadBeef) + "\n" + DataRecordLine(1, 0x0104, kDeadBeef) + "\n";
  const std::string moduleA = DataRecordLine(1, 0x2000, Ramp(0xA0, 32)) + "\n" +
                              DataRecordLine(1, 0x3000, Ramp(0xB0, 32)) + "\n";
  // Comes in falling address order and spans 0x1FF0 to 0x3014, so 0x2000 to 0x201F and 0x3000 to
  // 0x300F, which A fills, are gaps here and must read as zero.
  const std::string moduleB =
      DataRecordLine(1, 0x3010, kDeadBeef) + "\n" + DataRecordLine(1, 0x1FF0, kDeadBeef) + "\n";

  // The S5 at the end makes A fail after both of its data records were read, so leftovers of a
  // failed run are covered as well.
  ASSERT_FALSE(ConvertFirmware(firmwareA, 0).has_value());
  const std::optional<Bytes> reusedFirmware = ConvertFirmware(firmwareB, 0);
  ASSERT_TRUE(ConvertModule(moduleA).has_value());
  const std::optional<Module> reusedModule = ConvertModule(moduleB);

  SRecordConverter fresh;
  EXPECT_EQ(reusedFirmware, ConvertFirmware(fresh, firmwareB, 0));
  EXPECT_EQ(reusedModule, ConvertModule(fresh, moduleB));
  ASSERT_TRUE(reusedFirmware.has_value());
  // The last record covers 0x104 to 0x107, so the image ends at 0x108. Offset 0x100 lies just
  // before it, in a part that A fills and B leaves out.
  EXPECT_EQ(reusedFirmware->size(), 0x108u);
  EXPECT_EQ((*reusedFirmware)[0x100], 0);
}

TEST_F(SRecordConverterTest, FilesThatCannotBeOpenedFailTheConversion) {
  const std::string source = Write("fw.mot", DataRecordLine(1, 0, kDeadBeef) + "\n");
  EXPECT_EQ(m_converter.ConvertSRecordFile(PathOf("missing.mot"), PathOf("out.img"), 0), "");
  EXPECT_EQ(m_converter.ConvertSRecordFile(source, PathOf("no/such/dir/out.img"), 0), "");
  EXPECT_FALSE(m_converter.ConvertUserModuleFile(PathOf("missing.mot"), PathOf("out.img")));
  EXPECT_FALSE(m_converter.ConvertUserModuleFile(source, PathOf("no/such/dir/out.img")));
}

TEST_F(SRecordConverterTest, OutputNamingTheSourceFailsAndKeepsTheSource) {
  const std::string text = DataRecordLine(1, 0, kDeadBeef) + "\n";
  const std::string source = Write("fw.mot", text);
  // Writing the image to this path would destroy the text, so both conversions must refuse and
  // leave the file as it was.
  EXPECT_EQ(m_converter.ConvertSRecordFile(source, source, 0), "");
  EXPECT_FALSE(m_converter.ConvertUserModuleFile(source, source));
  const Bytes left = ReadBytes(source);
  EXPECT_EQ(std::string(left.begin(), left.end()), text);
}

TEST_F(SRecordConverterTest, FailedConversionLeavesTheOldOutputAndNoTemporary) {
  const std::string output = Write("fw.img", "old content");
  const std::string source = Write("fw.mot", kS5 + "\n");
  EXPECT_EQ(m_converter.ConvertSRecordFile(source, output, 0), "");
  EXPECT_EQ(m_converter.LastFailure(), SRecordConverter::FileFailure::Rejected);
  const Bytes left = ReadBytes(output);
  EXPECT_EQ(std::string(left.begin(), left.end()), "old content");
  // The folder holds the source and the old output; a third entry would be a temporary file left
  // behind. The empty braces make a default-constructed iterator, which marks the end.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 2);
}

// Every field is read up to its first character that is no hex digit, in
// both conversions: a data byte "AZ" is 0x0A, "ZA" is 0.
TEST(SRecordFields, NonHexDigitsReadAsTheDigitsBeforeThem) {
  struct Case {
    const char* name;
    std::string line;       // an S1 record; the firmware base address is 0
    std::uint32_t address;  // where its data lands
    Bytes data;
  };
  // The count 0B is 11 bytes: two of address, eight of data and one checksum. The data pairs are
  // 7F, f7, AZ, ZA, G0, 0g, "1 " and x1. The address 1Z00 stops after its first digit and gives 1,
  // not 0x1000, and the count 5Z gives 5: two address bytes, two data bytes and the checksum.
  const Case cases[] = {
      {"data digits",
       "S10B0000"
       "7Ff7AZZAG00g1 x1"
       "00",
       0,
       {0x7F, 0xF7, 0x0A, 0, 0, 0, 0x01, 0}},
      {"address digits", "S1051Z00AB0C00", 0x0001, {0xAB, 0x0C}},
      {"byte count digits", "S15Z1000AABB00", 0x1000, {0xAA, 0xBB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SRecordConverter converter;
    const auto firmware = converter.ConvertSRecordText(c.line + "\n", 0);
    ASSERT_TRUE(firmware.has_value());
    // The firmware image starts at base 0 and so has c.address zero bytes in front, while the
    // module starts at the record itself. For address 0x1000 that is 4096 zeros before AA BB in
    // one and none in the other.
    EXPECT_EQ(Bytes(firmware->begin(), firmware->end()), Concat(Bytes(c.address, 0), c.data));
    const auto module = converter.ConvertUserModuleText(c.line + "\n");
    ASSERT_TRUE(module.has_value());
    EXPECT_EQ(module->lowAddress, c.address);
    EXPECT_EQ(Bytes(module->bytes.begin(), module->bytes.end()), c.data);
  }
}

// Records of 1 to 40 data bytes in turn, so their line ends fall at ever
// other offsets of whatever stretches the file is read in, and some CR LF
// pairs straddle two of them.
TEST_F(SRecordConverterTest, LongFilesConvertWholeAndCountTheirLines) {
  constexpr std::uint32_t kBase = 0x10000;
  std::string text = kS0 + "\r\n";
  Bytes expected;
  std::size_t lines = 1;
  while (text.size() < 600'000) {
    const std::size_t length = lines % 40 + 1;
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) {
      // Depends on both position and line, so a lost, repeated or shifted record changes the
      // bytes. The first record gets 1 and 8; the second starts with (2 + 0) * 7 + 2 = 16.
      data[i] = static_cast<std::uint8_t>((expected.size() + i) * 7 + lines);
    }
    // The address follows from the bytes collected so far, so the records join without gaps. It
    // has to be computed before data is added to expected.
    text += DataRecordLine(3, kBase + static_cast<std::uint32_t>(expected.size()), data) + "\r\n";
    expected = Concat(expected, data);
    ++lines;
  }
  // Module addresses count from 0, so the room left behind kBase is 0x100000 - 0x10000 = 0xF0000
  // bytes. Longer data would be rejected for its address and hide what is tested here.
  ASSERT_LT(expected.size(), ModuleConversion::kBufferSize - kBase);

  EXPECT_EQ(ConvertFirmware(text + kS9 + "\r\n", kBase), expected);
  EXPECT_EQ(ConvertModule(text), (Module{kBase, expected}));

  // A rejection at the end names the right line.
  EXPECT_EQ(ConvertFirmware(text + kS5 + "\r\n", kBase), std::nullopt);
  // The rejected line follows the counted ones, hence lines + 1; a CR LF pair counted twice would
  // show here.
  EXPECT_EQ(m_converter.LastRejection(), Whole(lines + 1, 5, RejectReason::TypeNotAccepted));
  EXPECT_EQ(ConvertModule(text + "SX\r\n"), std::nullopt);
  EXPECT_EQ(m_converter.LastRejection(), Whole(lines + 1, -1, RejectReason::TypeNotDigit));
}

TEST(LineParsers, ReturnTheirCodes) {
  using R = RejectReason;
  struct Case {
    const char* name;
    std::string line;
    LineResult firmware;  // with base address 0x1000
    LineResult module;
  };
  // An S9 or S4 is judged by its type without a look at its fields. An S3 count must reach 5, for
  // four address bytes and the checksum. S1051000AZ promises five bytes, ten digits behind the
  // count, and has six; four more make it long enough, although Z is no hex digit. Address
  // 0x1F0FFE is offset 0x1EFFFE from base 0x1000, and four bytes from there end at 0x1F0002, two
  // past the firmware buffer.
  const Case cases[] = {
      {"empty line", "", R::Blank, R::Blank},
      {"lower-case s", "s9030000FC", R::NotARecord, R::NotARecord},
      {"blank before the S", " S9030000FC", R::NotARecord, R::NotARecord},
      {"S alone", "S", R::TypeNotDigit, R::TypeNotDigit},
      {"type letter", "SA030000FC", R::TypeNotDigit, R::TypeNotDigit},
      {"S0", kS0, kAccepted, kAccepted},
      {"S9 without fields", "S9", kAccepted, kAccepted},
      {"S4", "S4", R::TypeNotAccepted, kAccepted},
      {"S5", kS5, R::TypeNotAccepted, kAccepted},
      {"S6", "S6030000FC", R::TypeNotAccepted, kAccepted},
      {"data record", DataRecordLine(1, 0x1000, kDeadBeef), kAccepted, kAccepted},
      {"below the base", DataRecordLine(1, 0x0FFF, kDeadBeef), R::BelowBase, kAccepted},
      {"beyond both buffers", DataRecordLine(3, 0x01F01000, kDeadBeef), R::BeyondImage,
       R::OutsideModuleBuffer},
      {"crossing the end of the firmware buffer", DataRecordLine(3, 0x1F0FFE, kDeadBeef),
       R::BeyondImage, R::OutsideModuleBuffer},
      {"S1 without byte count", "S1", R::LineCutShort, R::LineCutShort},
      {"S1 with half a byte count", "S1F", R::LineCutShort, R::LineCutShort},
      {"S3 byte count 4", "S3041000EC", R::CountTooSmall, R::CountTooSmall},
      {"S1 byte count 0", "S1001000EC", R::CountTooSmall, R::CountTooSmall},
      {"byte count beyond the line", "S1FF1000AABBCC", R::LineCutShort, R::LineCutShort},
      {"non-hex data digit reads as the digits before it", "S1051000AZ", R::LineCutShort,
       R::LineCutShort},
      {"non-hex digits inside a long enough line", "S1051000AZ0000", kAccepted, kAccepted},
  };
  FirmwareConversion firmware;
  ModuleConversion module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts both conversions anew, so data of an earlier case has no influence on this line.
    firmware.Begin(0x1000);
    module.Begin();
    EXPECT_EQ(firmware.ParseSRecordLine(c.line), c.firmware);
    EXPECT_EQ(module.ParseUserModuleLine(c.line), c.module);
  }
}

TEST(ConvertedImagePath, LowerCasesOnlyTheFileName) {
  struct Case {
    const char* chosen;
    const char* expected;
  };
  // Folder names keep their case and their dots: in DIR.MOT/X.mot just the last component is
  // lower-cased and gets the new extension.
  const Case cases[] = {
      {"Images/FW.MOT", "Images/fw.img"},
      {"/Data/Router Images/Fw.Mot", "/Data/Router Images/fw.img"},
      {"fw.mot", "fw.img"},
      {"DIR.MOT/X.mot", "DIR.MOT/x.img"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(ConvertedImagePath(c.chosen), c.expected);
  }
}

}  // namespace
}  // namespace zentrova
