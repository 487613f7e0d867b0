#include "cli/CompressedFile.h"

#include <cstdio>

#include "res/Texts.h"

namespace zentrova {

std::optional<DecodedFile> DecodeCompressedFile(ImageFile& file, std::string* error) {
  const std::optional<std::vector<std::uint8_t>> bytes = file.ReadAll(kLargestCompressedFile);
  if (!bytes) {
    if (error) *error = "the file cannot be read, or is larger than a compressed image can be";
    return std::nullopt;
  }
  DecodeResult decoded = DecompressImage(*bytes, kLargestDecodedImage);
  if (!decoded.Ok()) {
    if (error) {
      *error = std::string(DescribeDecodeError(decoded.error)) + " (at bit " +
               std::to_string(decoded.bitOffset) + ")";
    }
    return std::nullopt;
  }
  return DecodedFile{std::move(decoded.bytes)};
}

void PrintOpenError(const std::string& path, int error) {
  if (error == kErrorNotRegularFile) {
    std::fprintf(stderr, "%s\n", NoticeText(Notice::NotRegularFile, path).c_str());
    return;
  }
  std::string cause = FileErrorText(static_cast<int>(FileErrorCauseFromErrno(error)));
  if (!cause.empty() && cause.back() == '\n') cause.pop_back();
  std::fprintf(stderr, "zentrova-cli: cannot open %s: %s\n", path.c_str(), cause.c_str());
}

}  // namespace zentrova
