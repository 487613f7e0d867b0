#pragma once

#include <QDialog>

#include "res/Language.h"
#include "ui/ModalRunner.h"

namespace zentrova {

// Product name, version, the program's picture and its legal notice.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr, Language language = CurrentLanguage(),
                     ModalRunner& runner = DesktopModalRunner());

  // Runs the dialog; OK, Enter, Escape and the close box all end it.
  int DoModal() { return m_runner.Run(*this); }

 private:
  ModalRunner& m_runner;
};

}  // namespace zentrova
