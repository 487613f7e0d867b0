#include "image/ScratchFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace zentrova {

ScratchFolder::ScratchFolder() {
  const char* tmp = ::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : "/tmp");
  pattern += "/zentrova-scratch.XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (m_path.empty()) return;
  // Names are taken as bytes here, never decoded, so none is left behind.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace zentrova
