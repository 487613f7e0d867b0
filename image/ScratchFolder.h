#pragma once

// A private folder for the files a run writes only to look at them (a dry
// run's converted and compressed images). It goes with everything in it when
// the object goes, whatever bytes the names inside are made of.

#include <string>

namespace zentrova {

class ScratchFolder {
 public:
  // Makes the folder in $TMPDIR (or /tmp), readable by its owner only.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool IsValid() const { return !m_path.empty(); }
  // Empty when the folder could not be made.
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace zentrova
