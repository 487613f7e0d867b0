#pragma once

// The compressed image file: the "-lh5-" stream of a converted firmware image
// followed by the 4-byte trailer "VUXO". The router receives this file.

#include <ostream>
#include <string>

namespace zentrova {

// The name the Download command gives the compressed image, in the working directory.
inline constexpr char kCompressedImageName[] = "Inter.img";
inline constexpr char kCompressedImageTrailer[] = "VUXO";

// Compresses the file at sourcePath into outputPath (created or cut to zero
// length) and appends the trailer. `diagnostics` receives the memory line and
// the progress dots when not null. Returns false on any failure and prints
// nothing itself: source unreadable (outputPath untouched), outputPath not
// creatable (untouched), encoder start, a read or write error, or the
// trailer not written.
bool CompressImage(const std::string& sourcePath, const std::string& outputPath,
                   std::ostream* diagnostics = nullptr);

}  // namespace zentrova
