#pragma once

// The files one run of a command reads and writes. An output may be none of
// the run's inputs and none of its other outputs, whatever names they go by:
// another spelling of the path, a symbolic link or a hard link. Checked
// before anything is read or sent, so a report can never land on the image
// it describes or on the list of routers.

#include <optional>
#include <string>
#include <vector>

namespace zentrova {

class RunFiles {
 public:
  void AddInput(const std::string& path) { m_inputs.push_back(path); }
  void AddOutput(const std::string& path) { m_outputs.push_back(path); }

  struct Collision {
    std::string output;  // as given
    std::string other;   // the input or earlier output it names, as given
  };
  // The first output that names an input, or an output named before it.
  std::optional<Collision> FirstCollision() const;

 private:
  std::vector<std::string> m_inputs;
  std::vector<std::string> m_outputs;
};

}  // namespace zentrova
