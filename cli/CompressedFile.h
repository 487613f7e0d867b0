#pragma once

// What info and decompress share: reading a compressed image file and the
// report of a file that cannot be opened.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "transfer/Outcome.h"

namespace zentrova {

// Compressed images hold converted firmware (at most a few MiB); these caps
// keep a hostile file from taking the machine's memory.
inline constexpr std::size_t kLargestCompressedFile = 64u << 20;
inline constexpr std::size_t kLargestDecodedImage = 256u << 20;

struct DecodedFile {
  std::vector<std::uint8_t> bytes;
};

// Decodes the open file `path` as a compressed image (stream and trailer);
// nullopt when it is not one, with the reason in `why` when given.
// `endsInTrailer` tells whether the file at least ends as a compressed image
// does (then the reason is the decoder's own).
std::optional<DecodedFile> DecodeCompressedFile(ImageFile& file, const std::string& path,
                                                Outcome* why = nullptr,
                                                bool* endsInTrailer = nullptr);

// Reports on `err` that `path` cannot be opened (errno or
// kErrorNotRegularFile); gives the exit status of a failure, 1.
int ReportOpenFailure(std::FILE* err, const std::string& path, int error);

}  // namespace zentrova
