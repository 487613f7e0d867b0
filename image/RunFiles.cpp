/*
 * Turns the paths of a run into keys and looks for an output whose key meets that of an input or
 * of an earlier output. A key given with the entry is used as it is; otherwise KeyOfRunFile
 * resolves the name and picks the kind by what it finds. The lookups happen when FirstCollision is
 * called, so its answer describes the file system at that moment.
 */
#include "image/RunFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "image/OutputFile.h"

namespace zentrova {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

RunFileKey KeyOfStatus(const struct stat& status) {
  RunFileKey key;
  key.kind = S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) ? RunFileKey::Kind::Stream
                                                                 : RunFileKey::Kind::File;
  key.identity = IdentityOf(status);
  return key;
}

}  // namespace

bool RunFileKey::Meets(const RunFileKey& other) const {
  if (kind == Kind::Stream && other.kind == Kind::Stream) return false;
  const bool existsHere = kind == Kind::File || kind == Kind::Stream;
  const bool existsThere = other.kind == Kind::File || other.kind == Kind::Stream;
  // Once either side exists, the identities alone decide, so an existing file never meets a name
  // still to be created.
  if (existsHere || existsThere) return existsHere && existsThere && identity == other.identity;
  if (kind != other.kind) return false;
  if (kind == Kind::NewName) return identity == other.identity && name == other.name;
  return name == other.name;
}

RunFileKey KeyOfRunFile(const std::string& path) {
  const OutputName resolved = ResolveOutputName(path);
  struct stat status {};
  if (resolved.held >= 0) {
    if (::fstat(resolved.held, &status) == 0) return KeyOfStatus(status);
  } else if (resolved.exists) {
    return KeyOfStatus(resolved.status);
  } else if (resolved.folder.IsOpen() && ::fstat(resolved.folder.Get(), &status) == 0) {
    RunFileKey key;
    key.kind = RunFileKey::Kind::NewName;
    key.identity = IdentityOf(status);
    key.name = resolved.name;
    return key;
  }
  // Reached also when fstat fails. The kind stays Unknown and the name is compared as text, so
  // /a/./x and /a/x meet.
  RunFileKey key;
  std::error_code error;
  key.name = std::filesystem::absolute(path, error).lexically_normal().string();
  return key;
}

std::optional<RunFiles::Collision> RunFiles::FirstCollision() const {
  std::vector<std::pair<RunFileKey, const Entry*>> seen;
  const auto keyOf = [](const Entry& entry) {
    return entry.key ? *entry.key : KeyOfRunFile(entry.path);
  };
  // Inputs are not compared with one another: a run may read the same file twice.
  for (const Entry& input : m_inputs) seen.emplace_back(keyOf(input), &input);
  for (const Entry& output : m_outputs) {
    const RunFileKey key = keyOf(output);
    for (const auto& [other, entry] : seen) {
      if (key.Meets(other)) return Collision{output.path, entry->path, output.option};
    }
    seen.emplace_back(key, &output);
  }
  return std::nullopt;
}

}  // namespace zentrova
