#pragma once

// The compressed image file: the "-lh5-" stream of a converted firmware image
// followed by the 4-byte trailer "VUXO". No header, no length, no checksum.

#include <cstddef>

namespace zentrova {

// The name the Download command gives the compressed image, in the working directory.
inline constexpr char kCompressedImageName[] = "Inter.img";
inline constexpr char kCompressedImageTrailer[] = "VUXO";
inline constexpr std::size_t kCompressedImageTrailerSize = sizeof kCompressedImageTrailer - 1;
static_assert(kCompressedImageTrailerSize == 4);

}  // namespace zentrova
