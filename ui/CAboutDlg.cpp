#include "ui/CAboutDlg.h"

#include <QBitmap>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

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

// The picture's room: its template rectangle, but clear of the texts beside
// it (the Japanese template lets it reach under them), as the largest square
// there. The bitmap is scaled into it, smoothly and at the screen's scale.
QRect PictureRoom(const AboutTemplate& layout) {
  constexpr int kGapUnits = 2;
  const int textsLeft = std::min(layout.product.left(), layout.notice.left());
  QRect room = layout.picture;
  room.setRight(std::min(room.right(), textsLeft - UnitsToPixelsX(kGapUnits) - 1));
  const int side = std::min(room.width(), room.height());
  return {room.topLeft(), QSize(side, side)};
}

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
  picture->setGeometry(PictureRoom(layout));
  picture->setScaledContents(true);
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
