#include "image/SRecordConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "image/ImageFile.h"

namespace zentrova {
namespace {

// The two files of one conversion, opened in the order the conversion needs:
// the source first, then the output, created or truncated.
struct ConversionFiles {
  FileDescriptor source;
  FileDescriptor output;
};

bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::optional<ConversionFiles> OpenConversionFiles(const std::string& sourcePath,
                                                   const std::string& outputPath) {
  ConversionFiles files{FileDescriptor(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC)), {}};
  if (!files.source.IsOpen()) return std::nullopt;
  // Truncating only after the identity test keeps an output path that names
  // the source from wiping the source out.
  files.output = FileDescriptor(::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!files.output.IsOpen() || SameFile(files.source.Get(), files.output.Get()) ||
      ::ftruncate(files.output.Get(), 0) != 0) {
    return std::nullopt;
  }
  return files;
}

// Writes all of `bytes`; false on any short or failed write, so a full disk
// never passes for a converted image.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string SRecordConverter::ConvertSRecordFile(const std::string& sourcePath,
                                                 const std::string& outputPath,
                                                 std::uint32_t baseAddress) {
  const std::optional<ConversionFiles> files = OpenConversionFiles(sourcePath, outputPath);
  if (!files) return {};
  TextInput input(files->source.Get());
  const auto image = firmware_.Convert(input, baseAddress);
  if (!image || !WriteAll(files->output.Get(), *image)) return {};
  return outputPath;
}

std::optional<std::uint32_t> SRecordConverter::ConvertUserModuleFile(
    const std::string& sourcePath, const std::string& outputPath) {
  const std::optional<ConversionFiles> files = OpenConversionFiles(sourcePath, outputPath);
  if (!files) return std::nullopt;
  TextInput input(files->source.Get());
  const std::optional<ModuleImage> image = module_.Convert(input);
  if (!image || !WriteAll(files->output.Get(), image->bytes)) return std::nullopt;
  return image->lowAddress;
}

std::optional<std::span<const std::uint8_t>> SRecordConverter::ConvertSRecordText(
    std::string_view text, std::uint32_t baseAddress) {
  TextInput input(text);
  return firmware_.Convert(input, baseAddress);
}

std::optional<ModuleImage> SRecordConverter::ConvertUserModuleText(std::string_view text) {
  TextInput input(text);
  return module_.Convert(input);
}

std::string ConvertedImagePath(const std::string& chosenPath) {
  const std::size_t nameStart = chosenPath.find_last_of('/') + 1;  // npos + 1 == 0
  std::string name = chosenPath.substr(nameStart);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  name.resize(name.size() - std::min<std::size_t>(3, name.size()));
  return chosenPath.substr(0, nameStart) + name + "img";
}

}  // namespace zentrova
