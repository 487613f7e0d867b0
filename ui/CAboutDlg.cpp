#include "ui/CAboutDlg.h"

#include <QBitmap>
#include <QLabel>
#include <QPushButton>

#include "res/Texts.h"
#include "ui/DialogUnits.h"
#include "ui/Resources.h"
#include "ui/TemplateFont.h"

namespace zentrova {

namespace {

// Template 100: the English and the Japanese layout differ in size, font and
// positions, not in content (but for the caption).
struct AboutTemplate {
  int width, height, fontPoints;
  QRect picture, product, notice, ok;
};

const AboutTemplate kEnglish{212,
                             108,
                             8,
                             DialogRect(5, 7, 85, 93),
                             DialogRect(105, 20, 100, 16),
                             DialogRect(111, 50, 77, 16),
                             DialogRect(132, 73, 45, 15)};
const AboutTemplate kJapanese{177,
                              99,
                              9,
                              DialogRect(7, 7, 85, 85),
                              DialogRect(87, 15, 83, 16),
                              DialogRect(90, 43, 72, 18),
                              DialogRect(102, 68, 45, 15)};

QLabel* PlainLabel(QWidget* parent, const QString& text, const QRect& where) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(where);
  FitLabelText(label);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, Language language, ModalRunner& runner)
    : QDialog(parent), m_runner(runner) {
  const AboutTemplate& layout = language == Language::Japanese ? kJapanese : kEnglish;
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(QString::fromStdString(FormatText(DialogText::AboutCaption, {}, language)));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(TemplateFont(language, layout.fontPoints));
  setFixedSize(DialogSize(layout.width, layout.height));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("picture"));
  picture->setGeometry(layout.picture);
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture->setPixmap(QBitmap(BitmapPath()));

  PlainLabel(this, UiText(kAboutProduct), layout.product)->setObjectName(QStringLiteral("product"));
  PlainLabel(this, UiText(kAboutNotice), layout.notice)->setObjectName(QStringLiteral("notice"));

  auto* ok = new QPushButton(UiText(kOkButton), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setGeometry(layout.ok);
  ok->setDefault(true);
  ok->setFocus();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace zentrova
