#pragma once

// The first bytes of every image the tool sends: the tag "REV-" at offset 8
// and the three version numbers at 12..14. Nothing else of an image is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image/ImageFile.h"
#include "res/Language.h"

namespace zentrova {

class ImageHeader {
 public:
  static constexpr std::size_t kSize = 1024;

  // Clears the buffer, opens `path` (Exclusive: refused while another opener
  // holds it), reads up to 1024 bytes. False when the file cannot be opened
  // or read; ReadError() then holds the errno. Clearing first means a file
  // shorter than 15 bytes fails the tag test instead of borrowing bytes from
  // an earlier read.
  bool ReadImageHeader(const std::string& path, FileShare share);
  // The same from a file already open, from its start; the file is left at
  // its start again, ready to be sent.
  bool ReadImageHeader(ImageFile& file);
  // The same from bytes in memory (a converted image).
  void ReadImageHeader(std::span<const std::uint8_t> image);
  int ReadError() const { return m_readError; }

  // The header is whole (15 bytes or more were read) and bytes 8..11 are
  // exactly "REV-". A shorter file has no version to show and fails.
  bool HasImageTag() const;
  // "Firmware version 3.0.1 ." from bytes 12..14.
  std::string FormatVersionText() const;  // in CurrentLanguage()
  std::string FormatVersionText(Language language) const;
  // "3.0.1": the version numbers alone, for reports (empty without the tag).
  std::string VersionNumbers() const;

  const std::array<std::uint8_t, kSize>& Buffer() const { return m_buffer; }

 private:
  std::array<std::uint8_t, kSize> m_buffer{};
  std::size_t m_bytesRead = 0;
  int m_readError = 0;
};

}  // namespace zentrova
