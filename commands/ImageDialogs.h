#pragma once

#include <QString>
#include <optional>
#include <string>

namespace zentrova {

// The two dialogs that choose what to send, for a front end that has them
// (the window). A command asks them only for what its request does not
// already carry; a front end without them fills its requests whole.
class ImageDialogs {
 public:
  virtual ~ImageDialogs() = default;

  // The file-open dialog: the chosen path as the file system spells it
  // (bytes, not text: any name the file system holds), or nothing when
  // cancelled.
  virtual std::optional<std::string> ChooseFile() = 0;
  // The Base Address dialog prefilled with `preset`: the text entered, or
  // nothing when the dialog did not end with OK.
  virtual std::optional<QString> AskBaseAddress(const QString& preset) = 0;
};

}  // namespace zentrova
