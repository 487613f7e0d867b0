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
#include "image/ImageFile.h"
#include "image/ModuleConversion.h"

namespace zentrova {

// Where a converted user module goes: "inter.img" in the working directory.
inline constexpr char kModuleImageName[] = "inter.img";

class SRecordConverter {
 public:
  SRecordConverter() = default;  // the members allocate both conversion buffers once

  // Firmware: converts `sourcePath` relative to `baseAddress` into
  // `outputPath`. Returns outputPath on success, "" on failure. The output
  // appears only when the conversion is complete (written aside, then
  // renamed): a failed conversion leaves the old output untouched. An output
  // that is the source itself (under any name) is refused.
  // `written`, when given, receives the written file open for reading.
  std::string ConvertSRecordFile(const std::string& sourcePath, const std::string& outputPath,
                                 std::uint32_t baseAddress, FileDescriptor* written = nullptr);
  // User module: converts into `outputPath`; on success returns the lowest
  // data address, else std::nullopt. The output is handled as above.
  std::optional<std::uint32_t> ConvertUserModuleFile(const std::string& sourcePath,
                                                     const std::string& outputPath,
                                                     FileDescriptor* written = nullptr);

  // Why the last conversion failed (None after a success). The conversions on
  // text in memory fail only as Rejected.
  enum class FileFailure {
    None,
    SourceUnreadable,  // cannot be opened (errno in LastError()), not a regular file, or a read
                       // failed (errno in LastError(), the place in LastRejection())
    OutputIsSource,    // the output names the source file
    Rejected,          // a line was rejected, or a user module has no data record (LastRejection())
    OutputUnwritable,  // the output cannot be created or written (errno in LastError())
  };
  FileFailure LastFailure() const { return m_lastFailure; }
  int LastError() const { return m_lastError; }
  // What the last conversion, from file or from text, made of its source when
  // it failed there: set when LastFailure() is Rejected, and when it is
  // SourceUnreadable because a read failed part-way (reason SourceUnreadable,
  // the line where reading stopped). Empty otherwise.
  const std::optional<LineRejection>& LastRejection() const { return m_lastRejection; }
  // The image of the last successful conversion, valid until the next one.
  std::span<const std::uint8_t> LastImage() const { return m_lastImage; }

  // The same conversions on text in memory. The image is a view into this
  // object, valid until its next conversion; LastImage() gives it as well.
  std::optional<std::span<const std::uint8_t>> ConvertSRecordText(std::string_view text,
                                                                  std::uint32_t baseAddress);
  std::optional<ModuleImage> ConvertUserModuleText(std::string_view text);

 private:
  // Opens the source, refusing an output that names it; nullopt on failure.
  std::optional<FileDescriptor> OpenSource(const std::string& sourcePath,
                                           const std::string& outputPath);
  // Writes `image` to `outputPath` as a whole; false on failure.
  bool WriteOutput(const std::string& outputPath, std::span<const std::uint8_t> image,
                   FileDescriptor* written);
  void Fail(FileFailure failure, int error = 0) {
    m_lastFailure = failure;
    m_lastError = error;
    m_lastRejection.reset();
  }
  // Takes over a failed conversion's rejection of the source in `input`.
  void FailConversion(const std::optional<LineRejection>& rejection, const TextInput& input);

  FirmwareConversion m_firmware;
  ModuleConversion m_module;
  FileFailure m_lastFailure = FileFailure::None;
  int m_lastError = 0;
  std::optional<LineRejection> m_lastRejection;
  std::span<const std::uint8_t> m_lastImage;
};

// Whether a chosen file is an S-record firmware file by its name: it ends in
// ".mot", in any case ("FW.MOT", "fw.mot").
bool IsSRecordFirmwareName(std::string_view path);

// The converted firmware image's path for a chosen S-record path: beside it
// in the same folder (spelled as given), the file name in lower case with
// "img" in place of its last three characters. "Dir/FW.MOT" -> "Dir/fw.img".
std::string ConvertedImagePath(const std::string& chosenPath);

}  // namespace zentrova
