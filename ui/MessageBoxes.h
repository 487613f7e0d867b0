#pragma once

#include <QString>

class QWidget;

namespace zentrova {

class ModalRunner;

// The program's kinds of message box. Every box carries the application
// name as its caption.
enum class BoxKind {
  Warning,          // OK, warning icon: almost every message
  WarningOkCancel,  // OK and Cancel, warning icon: "Permanent write! Continue?" only
  WarningYesNo,     // Yes and No, warning icon: "Retry?" only
  Plain,            // OK, no icon: the file error texts only
};

// Runs one box modally through `runner`, owned by `owner` (may be null). True
// when the operator answered OK or Yes. `details`, when not empty, is what
// the box's "Show Details..." button reveals: why it is shown.
bool RunMessageBox(ModalRunner& runner, QWidget* owner, const QString& caption, const QString& text,
                   BoxKind kind, const QString& details = QString());

}  // namespace zentrova
