/*
 * Loads the start of an image from a path, an open file or memory into one buffer, then answers
 * tag and version queries from it. Each load replaces the previous state, so the queries describe
 * the latest one.
 */
#include "image/ImageHeader.h"

#include <algorithm>

#include "res/Texts.h"

namespace zentrova {
namespace {

constexpr std::size_t kTagOffset = 8;
constexpr std::array<std::uint8_t, 4> kImageTag = {'R', 'E', 'V', '-'};
constexpr std::size_t kVersionOffset = 12;
// The tag and the three version numbers: a shorter file has no header.
constexpr std::size_t kHeaderFields = kVersionOffset + 3;
static_assert(kHeaderFields == 15 && kHeaderFields <= ImageHeader::kSize);

}  // namespace

bool ImageHeader::ReadImageHeader(const std::string& path, FileShare share) {
  // Needed here too: a failed open returns before the other overload clears anything.
  m_buffer.fill(0);
  m_bytesRead = 0;
  m_readError = 0;
  ImageFile file(path, share);
  if (!file.IsOpen()) {
    m_readError = file.Error();
    return false;
  }
  return ReadImageHeader(file);
}

bool ImageHeader::ReadImageHeader(ImageFile& file) {
  m_buffer.fill(0);
  m_bytesRead = 0;
  m_readError = 0;
  const std::ptrdiff_t count = file.Rewind() ? file.Read(m_buffer) : -1;
  if (count < 0 || !file.Rewind()) {
    m_readError = file.Error();
    return false;
  }
  // Set only once the read and the second rewind succeed; until then 0 makes HasImageTag reject
  // whatever the buffer holds.
  m_bytesRead = static_cast<std::size_t>(count);
  return true;
}

void ImageHeader::ReadImageHeader(std::span<const std::uint8_t> image) {
  m_buffer.fill(0);
  m_readError = 0;
  // Caps the copy at the buffer: 4096 bytes give 1024, while 10 give 10 and later fail the tag
  // test.
  m_bytesRead = std::min(image.size(), kSize);
  std::copy_n(image.begin(), m_bytesRead, m_buffer.begin());
}

bool ImageHeader::HasImageTag() const {
  if (m_bytesRead < kHeaderFields) return false;
  for (std::size_t i = 0; i < kImageTag.size(); ++i) {
    if (m_buffer[kTagOffset + i] != kImageTag[i]) return false;
  }
  return true;
}

// Does not test the tag; after a failed open the three numbers are 0.
std::string ImageHeader::FormatVersionText(Language language) const {
  return VersionMessage(m_buffer[kVersionOffset], m_buffer[kVersionOffset + 1],
                        m_buffer[kVersionOffset + 2], language);
}

std::string ImageHeader::VersionNumbers() const {
  if (!HasImageTag()) return {};
  // to_string widens each byte to int, so 3 prints as "3", not as a control character.
  return std::to_string(m_buffer[kVersionOffset]) + "." +
         std::to_string(m_buffer[kVersionOffset + 1]) + "." +
         std::to_string(m_buffer[kVersionOffset + 2]);
}

std::string ImageHeader::FormatVersionText() const { return FormatVersionText(CurrentLanguage()); }

}  // namespace zentrova
