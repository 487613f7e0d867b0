#pragma once

// Binary firmware images for the tests: the tag "REV-" at offset 8, a
// version behind it, and a byte pattern after the header so that a shifted,
// repeated or foreign chunk shows.

#include <QByteArray>
#include <cstdint>

namespace zentrova::test {

struct Version {
  std::uint8_t major = 3;
  std::uint8_t minor = 0;
  std::uint8_t revision = 1;
};

// `size` bytes (at least 15). Images made with different `seed`s differ in
// every byte after the header.
inline QByteArray TaggedImage(int size, Version version = {}, int seed = 0) {
  QByteArray image(size, '\0');
  for (int i = 15; i < size; ++i) image[i] = static_cast<char>((i * 7 + i / 251 + seed) & 0xFF);
  image.replace(8, 4, "REV-");
  image[12] = static_cast<char>(version.major);
  image[13] = static_cast<char>(version.minor);
  image[14] = static_cast<char>(version.revision);
  return image;
}

}  // namespace zentrova::test
