#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "image/FirmwareConversion.h"
#include "image/ModuleConversion.h"
#include "image/SRecordConverter.h"
#include "tests/support/SRecordText.h"
#include "tests/image/TestFiles.h"

namespace zentrova {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DataRecordLine;
using test::Ramp;

const std::string kS0 = "S00600004844521B";
const std::string kS9 = "S9030000FC";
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
    return ConvertFirmware(converter_, text, base);
  }
  std::optional<Bytes> ConvertFirmware(SRecordConverter& converter, const std::string& text,
                                       std::uint32_t base) {
    const std::string source = Write("fw.mot", text);
    const std::string output = PathOf("fw.img");
    const std::string result = converter.ConvertSRecordFile(source, output, base);
    if (result.empty()) return std::nullopt;
    EXPECT_EQ(result, output);
    return ReadBytes(output);
  }

  struct Module {
    std::uint32_t lowAddress;
    Bytes bytes;
    bool operator==(const Module&) const = default;
  };
  std::optional<Module> ConvertModule(const std::string& text) {
    return ConvertModule(converter_, text);
  }
  std::optional<Module> ConvertModule(SRecordConverter& converter, const std::string& text) {
    const std::string source = Write("module.mot", text);
    const std::string output = PathOf("inter.img");
    const std::optional<std::uint32_t> low = converter.ConvertUserModuleFile(source, output);
    if (!low) return std::nullopt;
    return Module{*low, ReadBytes(output)};
  }

  SRecordConverter converter_;
};

TEST_F(SRecordConverterTest, FirmwareFilesConvertByTheirRecordsAndLineRules) {
  const std::string at1000 = DataRecordLine(1, 0x1000, Ramp(0x10, 16));
  const std::string at2000 = DataRecordLine(1, 0x2000, Ramp(0x20, 16));
  std::string lowerCase = DataRecordLine(1, 0x1000, kDeadBeef);
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(c));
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
      {"only S0 and S9 give an empty image", kS0 + "\n" + kS9 + "\n", 0x1000, Bytes{}},
      {"record without data bytes", "S1031000EC\n", 0x1000, Bytes{}},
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

TEST_F(SRecordConverterTest, FirmwareRecordMayFillTheLastByteOfTheBuffer) {
  const std::uint32_t base = 0x10000;
  const std::optional<Bytes> image = ConvertFirmware(
      DataRecordLine(3, base + FirmwareConversion::kBufferSize - 1, {0x5A}) + "\n", base);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), FirmwareConversion::kBufferSize);
  EXPECT_EQ(image->back(), 0x5A);
  EXPECT_EQ(image->front(), 0x00);
}

TEST_F(SRecordConverterTest, ModuleFilesConvertByTheirRecordsAndLineRules) {
  const std::string at4000 = DataRecordLine(1, 0x4000, Ramp(0x40, 16));
  const std::string at8000 = DataRecordLine(1, 0x8000, Ramp(0x80, 16));
  Bytes spread(0x4010, 0);
  std::copy_n(Ramp(0x40, 16).begin(), 16, spread.begin());
  std::copy_n(Ramp(0x80, 16).begin(), 16, spread.begin() + 0x4000);

  struct Case {
    const char* name;
    std::string text;
    std::optional<Module> expected;
  };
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

TEST_F(SRecordConverterTest, SecondConversionMatchesAFreshConverter) {
  // A fills far and wide (and fails at its end); B leaves gaps where A wrote.
  const std::string firmwareA = DataRecordLine(1, 0x0000, Ramp(0xA0, 32)) + "\n" +
                                DataRecordLine(1, 0x0100, Ramp(0xB0, 32)) + "\n" + kS5 + "\n";
  const std::string firmwareB =
      DataRecordLine(1, 0x0010, kDeadBeef) + "\n" + DataRecordLine(1, 0x0104, kDeadBeef) + "\n";
  const std::string moduleA = DataRecordLine(1, 0x2000, Ramp(0xA0, 32)) + "\n" +
                              DataRecordLine(1, 0x3000, Ramp(0xB0, 32)) + "\n";
  const std::string moduleB =
      DataRecordLine(1, 0x3010, kDeadBeef) + "\n" + DataRecordLine(1, 0x1FF0, kDeadBeef) + "\n";

  ASSERT_FALSE(ConvertFirmware(firmwareA, 0).has_value());
  const std::optional<Bytes> reusedFirmware = ConvertFirmware(firmwareB, 0);
  ASSERT_TRUE(ConvertModule(moduleA).has_value());
  const std::optional<Module> reusedModule = ConvertModule(moduleB);

  SRecordConverter fresh;
  EXPECT_EQ(reusedFirmware, ConvertFirmware(fresh, firmwareB, 0));
  EXPECT_EQ(reusedModule, ConvertModule(fresh, moduleB));
  ASSERT_TRUE(reusedFirmware.has_value());
  EXPECT_EQ(reusedFirmware->size(), 0x108u);
  EXPECT_EQ((*reusedFirmware)[0x100], 0);
}

TEST_F(SRecordConverterTest, FilesThatCannotBeOpenedFailTheConversion) {
  const std::string source = Write("fw.mot", DataRecordLine(1, 0, kDeadBeef) + "\n");
  EXPECT_EQ(converter_.ConvertSRecordFile(PathOf("missing.mot"), PathOf("out.img"), 0), "");
  EXPECT_EQ(converter_.ConvertSRecordFile(source, PathOf("no/such/dir/out.img"), 0), "");
  EXPECT_FALSE(converter_.ConvertUserModuleFile(PathOf("missing.mot"), PathOf("out.img")));
  EXPECT_FALSE(converter_.ConvertUserModuleFile(source, PathOf("no/such/dir/out.img")));
}

TEST_F(SRecordConverterTest, OutputNamingTheSourceFailsAndKeepsTheSource) {
  const std::string text = DataRecordLine(1, 0, kDeadBeef) + "\n";
  const std::string source = Write("fw.mot", text);
  EXPECT_EQ(converter_.ConvertSRecordFile(source, source, 0), "");
  EXPECT_FALSE(converter_.ConvertUserModuleFile(source, source));
  const Bytes left = ReadBytes(source);
  EXPECT_EQ(std::string(left.begin(), left.end()), text);
}

TEST_F(SRecordConverterTest, FailedConversionLeavesTheOldOutputAndNoTemporary) {
  const std::string output = Write("fw.img", "old content");
  const std::string source = Write("fw.mot", kS5 + "\n");
  EXPECT_EQ(converter_.ConvertSRecordFile(source, output, 0), "");
  EXPECT_EQ(converter_.LastFailure(), SRecordConverter::FileFailure::Rejected);
  const Bytes left = ReadBytes(output);
  EXPECT_EQ(std::string(left.begin(), left.end()), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST(LineParsers, ReturnTheirCodes) {
  struct Case {
    const char* name;
    std::string line;
    LineResult firmware;  // with base address 0x1000
    LineResult module;
  };
  const Case cases[] = {
      {"empty line", "", LineResult::NotARecord, LineResult::NotARecord},
      {"lower-case s", "s9030000FC", LineResult::NotARecord, LineResult::NotARecord},
      {"S alone", "S", LineResult::TypeNotDigit, LineResult::TypeNotDigit},
      {"type letter", "SA030000FC", LineResult::TypeNotDigit, LineResult::TypeNotDigit},
      {"S0", kS0, LineResult::Accepted, LineResult::Accepted},
      {"S9 without fields", "S9", LineResult::Accepted, LineResult::Accepted},
      {"S4", "S4", LineResult::ForbiddenType, LineResult::Accepted},
      {"S5", kS5, LineResult::ForbiddenType, LineResult::Accepted},
      {"S6", "S6030000FC", LineResult::ForbiddenType, LineResult::Accepted},
      {"data record", DataRecordLine(1, 0x1000, kDeadBeef), LineResult::Accepted,
       LineResult::Accepted},
      {"below the base", DataRecordLine(1, 0x0FFF, kDeadBeef), LineResult::OutOfRange,
       LineResult::Accepted},
      {"beyond both buffers", DataRecordLine(3, 0x01F01000, kDeadBeef), LineResult::OutOfRange,
       LineResult::OutOfRange},
      {"S1 without byte count", "S1", LineResult::Malformed, LineResult::Malformed},
      {"S3 byte count 4", "S3041000EC", LineResult::Malformed, LineResult::Malformed},
      {"byte count beyond the line", "S1FF1000AABBCC", LineResult::Malformed,
       LineResult::Malformed},
      {"non-hex data digit reads as the digits before it", "S1051000AZ", LineResult::Malformed,
       LineResult::Malformed},
      {"non-hex digits inside a long enough line", "S1051000AZ0000", LineResult::Accepted,
       LineResult::Accepted},
  };
  FirmwareConversion firmware;
  ModuleConversion module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
