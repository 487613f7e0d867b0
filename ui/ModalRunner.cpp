/*
 * Supplies one shared runner, created on first use, that executes dialogs in their own event loop.
 */
#include "ui/ModalRunner.h"

#include <QDialog>

namespace zentrova {

namespace {

class ExecRunner : public ModalRunner {
 public:
  int Run(QDialog& dialog) override { return dialog.exec(); }
};

}  // namespace

ModalRunner& DesktopModalRunner() {
  static ExecRunner runner;
  return runner;
}

}  // namespace zentrova
