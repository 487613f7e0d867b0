#include "image/RunFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace zentrova {

namespace {

// What a path names: an existing file by its device and inode, a file not
// there yet by its absolute name (through a link that leads nowhere, the
// name the link would create).
struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path name;

  bool operator==(const FileKey& other) const {
    if (exists != other.exists) return false;
    if (exists) return device == other.device && inode == other.inode;
    return name == other.name;
  }
};

FileKey KeyOf(const std::string& path) {
  FileKey key;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    key.exists = true;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    return key;
  }
  std::error_code error;
  key.name = std::filesystem::weakly_canonical(path, error);
  if (error) key.name = std::filesystem::absolute(path, error).lexically_normal();
  return key;
}

}  // namespace

std::optional<RunFiles::Collision> RunFiles::FirstCollision() const {
  std::vector<std::pair<FileKey, const std::string*>> seen;
  for (const std::string& input : m_inputs) seen.emplace_back(KeyOf(input), &input);
  for (const std::string& output : m_outputs) {
    const FileKey key = KeyOf(output);
    for (const auto& [other, name] : seen) {
      if (key == other) return Collision{output, *name};
    }
    seen.emplace_back(key, &output);
  }
  return std::nullopt;
}

}  // namespace zentrova
