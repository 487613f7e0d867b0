#pragma once

// The files one run of a command reads and writes. An output may be none of
// the run's inputs and none of its other outputs, whatever names they go by:
// another spelling of the path, a symbolic link or a hard link. Checked
// before anything is read or sent, so a report can never land on the image
// it describes or on the list of routers.
//
// Files are compared by device and inode after following links; a name not
// there yet by its folder's device and inode and its final name. A character
// device or FIFO (/dev/null, a pipe) named twice is no conflict: it is
// written into, never replaced.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrova {

// One file of the file system: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// What a name of a run leads to.
struct RunFileKey {
  enum class Kind {
    File,     // an existing file: `identity` is the file's
    NewName,  // nothing there yet: `identity` is the folder's, `name` the final name
    Stream,   // a character device or FIFO: `identity` is its
    Unknown,  // a folder that cannot be opened: `name` is the absolute name
  };
  Kind kind = Kind::Unknown;
  FileIdentity identity;
  std::string name;

  // Whether two names of a run meet: the same file, or the same name not
  // there yet. A device or FIFO meets nothing but a regular file.
  bool Meets(const RunFileKey& other) const;
};
RunFileKey KeyOfRunFile(const std::string& path);

class RunFiles {
 public:
  void AddInput(const std::string& path) { m_inputs.push_back({path, {}, std::nullopt}); }
  // `option` names the output in messages ("--report"); empty for a file
  // the command writes of its own (Inter.img, a converted image).
  void AddOutput(const std::string& path, std::string option = {}) {
    m_outputs.push_back({path, std::move(option), std::nullopt});
  }
  // For tests: a file given by its key rather than looked up.
  void AddInput(const std::string& path, RunFileKey key) {
    m_inputs.push_back({path, {}, std::move(key)});
  }
  void AddOutput(const std::string& path, RunFileKey key) {
    m_outputs.push_back({path, {}, std::move(key)});
  }

  struct Collision {
    std::string output;  // as given
    std::string other;   // the input or earlier output it names, as given
    std::string option;  // the output's option, or empty
  };
  // The first output that names an input, or an output named before it.
  std::optional<Collision> FirstCollision() const;

 private:
  struct Entry {
    std::string path;
    std::string option;
    std::optional<RunFileKey> key;
  };
  std::vector<Entry> m_inputs;
  std::vector<Entry> m_outputs;
};

}  // namespace zentrova
