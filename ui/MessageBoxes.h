#pragma once

#include <QString>

class QWidget;

namespace zentrova {

// The program's kinds of message box. Every box carries the application
// name as its caption.
enum class BoxKind {
  Warning,          // OK, warning icon: almost every message
  WarningOkCancel,  // OK and Cancel, warning icon: "Permanent write! Continue?" only
  WarningYesNo,     // Yes and No, warning icon: "Retry?" only
  Plain,            // OK, no icon: the file error texts only
};

// Runs one box modally, owned by `owner` (may be null). True when the
// operator answered OK or Yes.
bool RunMessageBox(QWidget* owner, const QString& caption, const QString& text, BoxKind kind);

}  // namespace zentrova
