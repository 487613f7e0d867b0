#pragma once

// Both S-record conversions from file to file. One object owns both
// conversion buffers for its whole life; each conversion starts from a zeroed
// buffer, so converting A and then B gives for B exactly what a fresh object
// gives.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/FirmwareConversion.h"
#include "image/ModuleConversion.h"

namespace zentrova {

// Where a converted user module goes: "inter.img" in the working directory.
inline constexpr char kModuleImageName[] = "inter.img";

class SRecordConverter {
 public:
  SRecordConverter() = default;  // the members allocate both conversion buffers once

  // Firmware: converts `sourcePath` relative to `baseAddress` into
  // `outputPath`. Returns outputPath on success, "" on failure. The output is
  // created (or truncated) before the first line is read, so a failed
  // conversion may leave an empty or partly written file behind.
  std::string ConvertSRecordFile(const std::string& sourcePath, const std::string& outputPath,
                                 std::uint32_t baseAddress);
  // User module: converts into `outputPath`; on success returns the lowest
  // data address, else std::nullopt. The output is handled as above.
  std::optional<std::uint32_t> ConvertUserModuleFile(const std::string& sourcePath,
                                                     const std::string& outputPath);

  // The same conversions on text in memory. The image is a view into this
  // object, valid until its next conversion.
  std::optional<std::span<const std::uint8_t>> ConvertSRecordText(std::string_view text,
                                                                  std::uint32_t baseAddress);
  std::optional<ModuleImage> ConvertUserModuleText(std::string_view text);

 private:
  FirmwareConversion firmware_;
  ModuleConversion module_;
};

// The converted firmware image's path for a chosen S-record path: beside it
// in the same folder (spelled as given), the file name in lower case with
// "img" in place of its last three characters. "Dir/FW.MOT" -> "Dir/fw.img".
std::string ConvertedImagePath(const std::string& chosenPath);

}  // namespace zentrova
