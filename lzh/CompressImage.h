#pragma once

// Writing the compressed image file (see CompressedImageFile.h) that the
// router receives.

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "lzh/CompressedImageFile.h"

namespace zentrova {

// Why a compression into a file failed.
enum class CompressFailure {
  None,
  SourceUnreadable,  // cannot be opened (errno in `error`), not a regular file, or a read failed
  OutputIsSource,    // the output names the source file: it is left untouched
  EncoderStart,      // the encoder's tables could not be had
  OutputUnwritable,  // the output cannot be created or written (errno in `error`)
};

struct CompressResult {
  CompressFailure failure = CompressFailure::None;
  int error = 0;
  explicit operator bool() const { return failure == CompressFailure::None; }
};

// Compresses the file at sourcePath into outputPath and appends the trailer.
// The output appears whole or not at all: it is written aside and renamed
// into place when complete, so a failure or an interruption leaves the old
// file. `diagnostics` receives the memory line and the progress dots when not
// null. `written`, when given, receives the written file open for reading.
CompressResult CompressImage(const std::string& sourcePath, const std::string& outputPath,
                             std::ostream* diagnostics = nullptr,
                             FileDescriptor* written = nullptr);

// The whole compressed image file of `image` in memory: stream and trailer.
// std::nullopt when the encoder cannot start.
std::optional<std::vector<std::uint8_t>> CompressImageBytes(std::span<const std::uint8_t> image);

// True when `compressed` (stream and trailer) decodes to exactly `image`: the
// check a compressed image passes before it is sent.
bool DecodesToImage(std::span<const std::uint8_t> compressed, std::span<const std::uint8_t> image);

}  // namespace zentrova
