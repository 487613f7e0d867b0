#pragma once

// What info and decompress share: reading a compressed image file and the
// message for a file that cannot be opened.

#include <optional>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "lzh/Decoder.h"

namespace zentrova {

// Compressed images hold converted firmware (at most a few MiB); these caps
// keep a hostile file from taking the machine's memory.
inline constexpr std::size_t kLargestCompressedFile = 64u << 20;
inline constexpr std::size_t kLargestDecodedImage = 256u << 20;

struct DecodedFile {
  std::vector<std::uint8_t> bytes;
};

// Decodes the open file as a compressed image (stream and trailer); nullopt
// when it is not one, with the reason in `error` when given.
std::optional<DecodedFile> DecodeCompressedFile(ImageFile& file, std::string* error = nullptr);

// "zentrova-cli: cannot open PATH: CAUSE" on standard error.
void PrintOpenError(const std::string& path, int error);

}  // namespace zentrova
