#pragma once

#include <QDialog>

#include "res/Language.h"

namespace zentrova {

// Product name, version, the program's picture and its legal notice.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr, Language language = CurrentLanguage());

  // Runs the dialog; OK, Enter, Escape and the close box all end it.
  int DoModal() { return exec(); }
};

}  // namespace zentrova
