/*
 * Moves one line of text between a public member and an edit field. DoModal copies the member into
 * the field, then runs the dialog; OK leads to accept, which copies the field back before closing.
 * Cancelling bypasses accept, so the member keeps its preset.
 */
#include "ui/CBaseAddressDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "res/Texts.h"
#include "ui/DialogUnits.h"
#include "ui/Resources.h"
#include "ui/TemplateFont.h"

namespace zentrova {

namespace {

constexpr int kTemplateFontPoints = 9;

}  // namespace

CBaseAddressDlg::CBaseAddressDlg(QWidget* parent, Language language, ModalRunner& runner)
    : QDialog(parent), m_runner(runner) {
  setObjectName(QStringLiteral("CBaseAddressDlg"));
  setWindowTitle(UiText(kBaseAddressTitle));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(TemplateFont(language, kTemplateFontPoints));
  setFixedSize(DialogSize(149, 49));

  // Nothing is built until these lambdas are called below; m_btnOk and m_editAddress stay null
  // until then, so setFocus has to come after them.
  auto makeOk = [this] {
    m_btnOk = new QPushButton(UiText(kOkButton), this);
    m_btnOk->setObjectName(QStringLiteral("IDOK"));
    m_btnOk->setGeometry(DialogRect(85, 25, 55, 15));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &CBaseAddressDlg::accept);
  };
  auto makeLabel = [this] {
    auto* label = new QLabel(UiText(kBaseAddressPrompt), this);
    label->setGeometry(DialogRect(7, 7, 136, 8));
    FitLabelText(label);
  };
  auto makeField = [this] {
    m_editAddress = new QLineEdit(this);
    m_editAddress->setObjectName(QStringLiteral("IDC_ADDRESS"));
    m_editAddress->setGeometry(DialogRect(10, 25, 65, 14));
  };
  // Creation order is the tab order. The English template starts with OK,
  // so Enter right after opening accepts the preset; the Japanese one starts
  // with the field.
  if (language == Language::Japanese) {
    makeField();
    makeOk();
    makeLabel();
    m_editAddress->setFocus();
  } else {
    makeOk();
    makeLabel();
    makeField();
    m_btnOk->setFocus();
  }
}

// Copies the text verbatim both ways, with no check: an empty entry or "xyz" is stored too, and
// DoModal still returns IDOK.
void CBaseAddressDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strAddress = m_editAddress->text();
  } else {
    m_editAddress->setText(m_strAddress);
  }
}

int CBaseAddressDlg::DoModal() {
  // Overwrites whatever the field held, so a second run starts from m_strAddress again.
  DoDataExchange(false);
  return m_runner.Run(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CBaseAddressDlg::accept() {
  DoDataExchange(true);
  QDialog::accept();
}

}  // namespace zentrova
