#include "image/ImageHeader.h"

#include "res/Texts.h"

namespace zentrova {
namespace {

constexpr std::size_t kTagOffset = 8;
constexpr std::array<std::uint8_t, 4> kImageTag = {'R', 'E', 'V', '-'};
constexpr std::size_t kVersionOffset = 12;

}  // namespace

bool ImageHeader::ReadImageHeader(const std::string& path, FileShare share) {
  m_buffer.fill(0);
  readError_ = 0;
  ImageFile file(path, share);
  if (!file.IsOpen() || file.Read(m_buffer) < 0) {
    readError_ = file.Error();
    return false;
  }
  return true;
}

bool ImageHeader::HasImageTag() const {
  for (std::size_t i = 0; i < kImageTag.size(); ++i) {
    if (m_buffer[kTagOffset + i] != kImageTag[i]) return false;
  }
  return true;
}

std::string ImageHeader::FormatVersionText(Language language) const {
  return VersionMessage(m_buffer[kVersionOffset], m_buffer[kVersionOffset + 1],
                        m_buffer[kVersionOffset + 2], language);
}

std::string ImageHeader::FormatVersionText() const { return FormatVersionText(CurrentLanguage()); }

}  // namespace zentrova
