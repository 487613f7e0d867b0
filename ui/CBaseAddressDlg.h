#pragma once

#include <QDialog>
#include <QString>

#include "res/Language.h"
#include "ui/ModalRunner.h"

class QLineEdit;
class QPushButton;

namespace zentrova {

// Asks for one line of text, a base address in hexadecimal, and hands it back
// unchanged. There is no Cancel button: Escape and the close box cancel.
class CBaseAddressDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDOK = 1;
  static constexpr int IDCANCEL = 2;

  explicit CBaseAddressDlg(QWidget* parent = nullptr, Language language = CurrentLanguage(),
                           ModalRunner& runner = DesktopModalRunner());

  // Shows `m_strAddress` in the field and runs the dialog: IDOK with the
  // field's text in `m_strAddress`, or IDCANCEL with the preset kept.
  int DoModal();

  // Call before DoModal for a dialog that is shown without running it
  // (screenshots): puts the preset into the field.
  void DoDataExchange(bool saveAndValidate);

  QString m_strAddress;

 protected:
  void accept() override;

 private:
  ModalRunner& m_runner;
  QLineEdit* m_editAddress = nullptr;
  QPushButton* m_btnOk = nullptr;
};

}  // namespace zentrova
