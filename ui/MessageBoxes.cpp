/*
 * Turns a box kind into an icon, a button set and a yes/no pair, builds the message box from them
 * and lets the given runner show it, reducing the answer to a bool.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>

#include "ui/ModalRunner.h"

namespace zentrova {

bool RunMessageBox(ModalRunner& runner, QWidget* owner, const QString& caption, const QString& text,
                   BoxKind kind, const QString& details) {
  QMessageBox::Icon icon = QMessageBox::Warning;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton yes = QMessageBox::Ok;
  QMessageBox::StandardButton no = QMessageBox::NoButton;
  switch (kind) {
    case BoxKind::Warning:
      break;
    case BoxKind::WarningOkCancel:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      no = QMessageBox::Cancel;
      break;
    case BoxKind::WarningYesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      yes = QMessageBox::Yes;
      no = QMessageBox::No;
      break;
    case BoxKind::Plain:
      icon = QMessageBox::NoIcon;
      break;
  }
  QMessageBox box(icon, caption, text, buttons, owner);
  box.setObjectName(QStringLiteral("messageBox"));
  // Keeps Qt from reading markup into a text that happens to contain tags.
  box.setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) box.setDetailedText(details);
  box.setDefaultButton(yes);
  // Escape and the close box answer the negative button, or close an OK box.
  box.setEscapeButton(no == QMessageBox::NoButton ? yes : no);
  // With WarningYesNo, Escape yields No and so false; with a lone OK button, Escape yields Ok and
  // so true.
  return runner.Run(box) == yes;
}

}  // namespace zentrova
