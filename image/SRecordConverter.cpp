/*
 * Runs an S-record conversion from file to file or from text in memory and records its outcome for
 * the accessors. A file goes through OpenSource, a TextInput on the open descriptor, the
 * conversion member and WriteOutput; text in memory skips the first and the last. Every conversion
 * clears the last image at its start and sets it again only on success, because the image is a
 * view into a buffer that the next conversion reuses.
 */
#include "image/SRecordConverter.h"

#include <algorithm>
#include <cctype>

#include "image/OutputFile.h"

namespace zentrova {
std::optional<FileDescriptor> SRecordConverter::OpenSource(const std::string& sourcePath,
                                                           const std::string& outputPath) {
  m_lastImage = {};
  int error = 0;
  FileDescriptor source = OpenRegularFile(sourcePath, error);
  if (!source.IsOpen()) {
    Fail(FileFailure::SourceUnreadable, error);
    return std::nullopt;
  }
  // Compared through the open descriptor and before WriteOutput touches the output, so a
  // conversion that would replace its own source stops here.
  if (NamesSameFile(outputPath, source.Get())) {
    Fail(FileFailure::OutputIsSource);
    return std::nullopt;
  }
  return source;
}

bool SRecordConverter::WriteOutput(const std::string& outputPath,
                                   std::span<const std::uint8_t> image, FileDescriptor* written) {
  OutputFile output(outputPath);
  if (!output.Write(image) || !output.Commit()) {
    Fail(FileFailure::OutputUnwritable, output.Error());
    return false;
  }
  // Handed over only after Commit succeeded; on failure the caller's descriptor stays as it was.
  if (written != nullptr) *written = output.TakeDescriptor();
  Fail(FileFailure::None);
  m_lastImage = image;
  return true;
}

std::string SRecordConverter::ConvertSRecordFile(const std::string& sourcePath,
                                                 const std::string& outputPath,
                                                 std::uint32_t baseAddress,
                                                 FileDescriptor* written) {
  // Holds the descriptor open until the function returns, because TextInput reads from it without
  // owning it.
  const std::optional<FileDescriptor> source = OpenSource(sourcePath, outputPath);
  if (!source) return {};
  TextInput input(source->Get());
  const auto image = m_firmware.Convert(input, baseAddress);
  if (!image) {
    FailConversion(m_firmware.LastRejection(), input);
    return {};
  }
  if (!WriteOutput(outputPath, *image, written)) return {};
  return outputPath;
}

std::optional<std::uint32_t> SRecordConverter::ConvertUserModuleFile(const std::string& sourcePath,
                                                                     const std::string& outputPath,
                                                                     FileDescriptor* written) {
  const std::optional<FileDescriptor> source = OpenSource(sourcePath, outputPath);
  if (!source) return std::nullopt;
  TextInput input(source->Get());
  const std::optional<ModuleImage> image = m_module.Convert(input);
  if (!image) {
    FailConversion(m_module.LastRejection(), input);
    return std::nullopt;
  }
  // A converted module whose output cannot be written still counts as a failure: no address is
  // returned and LastImage() stays empty.
  if (!WriteOutput(outputPath, image->bytes, written)) return std::nullopt;
  return image->lowAddress;
}

void SRecordConverter::FailConversion(const std::optional<LineRejection>& rejection,
                                      const TextInput& input) {
  // The rejection, not the input's state, decides: a conversion may read on
  // after a rejected line to describe it, and that read may fail as well.
  const bool unreadable = rejection && rejection->reason == RejectReason::SourceUnreadable;
  Fail(unreadable ? FileFailure::SourceUnreadable : FileFailure::Rejected,
       unreadable ? input.Error() : 0);
  // Must come after Fail, which resets the rejection.
  m_lastRejection = rejection;
}

std::optional<std::span<const std::uint8_t>> SRecordConverter::ConvertSRecordText(
    std::string_view text, std::uint32_t baseAddress) {
  m_lastImage = {};
  TextInput input(text);
  const auto image = m_firmware.Convert(input, baseAddress);
  if (image) {
    Fail(FileFailure::None);
    m_lastImage = *image;
  } else {
    FailConversion(m_firmware.LastRejection(), input);
  }
  return image;
}

std::optional<ModuleImage> SRecordConverter::ConvertUserModuleText(std::string_view text) {
  m_lastImage = {};
  TextInput input(text);
  const std::optional<ModuleImage> image = m_module.Convert(input);
  if (image) {
    Fail(FileFailure::None);
    m_lastImage = image->bytes;
  } else {
    FailConversion(m_module.LastRejection(), input);
  }
  return image;
}

bool IsSRecordFirmwareName(std::string_view path) {
  if (path.size() < 4 || path[path.size() - 4] != '.') return false;
  for (std::size_t i = 0; i < 3; ++i) {
    // Setting bit 0x20 lowers an ASCII capital: 'M' (0x4D) becomes 'm' (0x6D). Only the two cases
    // of a letter pass for it.
    if ((path[path.size() - 3 + i] | 0x20) != "mot"[i]) return false;
  }
  return true;
}

std::string ConvertedImagePath(const std::string& chosenPath) {
  const std::size_t nameStart = chosenPath.find_last_of('/') + 1;  // npos + 1 == 0
  std::string name = chosenPath.substr(nameStart);
  // tolower takes values in the unsigned char range, so a byte above 0x7F must not reach it as a
  // negative char.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A name of fewer than three characters is emptied instead of underflowing the size: "a/B" gives
  // "a/img".
  name.resize(name.size() - std::min<std::size_t>(3, name.size()));
  return chosenPath.substr(0, nameStart) + name + "img";
}

}  // namespace zentrova
