#pragma once

// Every modal dialog and message box of the window program runs through a
// ModalRunner, handed to the window, its dialogs and the start-up code. On
// the desktop it runs each dialog in its own event loop; tests hand in a
// scripted runner that answers each dialog as it comes, so no test has to
// wait for a modal widget to appear.

class QDialog;

namespace zentrova {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // Runs `dialog` modally until it is closed and gives its result
  // (QDialog::Accepted or Rejected, or a message box's button).
  virtual int Run(QDialog& dialog) = 0;
};

// The runner of the desktop: QDialog::exec().
ModalRunner& DesktopModalRunner();

}  // namespace zentrova
