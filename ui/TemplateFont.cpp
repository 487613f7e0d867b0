#include "ui/TemplateFont.h"

#include <QApplication>

namespace zentrova {

QFont TemplateFont(Language language, int pointSize) {
  QFont font = QApplication::font();
  if (language == Language::Japanese) {
    // A proportional Gothic face first; the application font stays behind it
    // for any glyph the Japanese faces lack.
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("VL PGothic"), font.family()});
  } else {
    // The English templates were measured for a narrow dialog face; the
    // usual desktop faces are wider, and their semi-condensed cut keeps every
    // text of a window at its one size. A face without such a cut is used as
    // it is, and FitLabelText shrinks only a text that would be cut off.
    font.setStretch(QFont::SemiCondensed);
  }
  font.setPointSize(pointSize);
  return font;
}

}  // namespace zentrova

#include <QFontMetrics>
#include <QLabel>

namespace zentrova {

void FitLabelText(QLabel* label) {
  constexpr int kSmallestPoints = 6;
  QFont font = label->font();
  const QStringList lines = label->text().split(u'\n');
  auto widest = [&lines](const QFont& candidate) {
    const QFontMetrics metrics(candidate);
    int width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    return width;
  };
  while (widest(font) > label->width() && font.pointSize() > kSmallestPoints) {
    font.setPointSize(font.pointSize() - 1);
  }
  label->setFont(font);
  // The faces found here space their lines wider than the templates' faces
  // (the Japanese Gothic faces most of all): the label grows to the height of
  // its lines, about its middle, where its text stands.
  const int missing = label->sizeHint().height() - label->height();
  if (missing > 0) {
    label->setGeometry(label->geometry().adjusted(0, -missing / 2, 0, missing - missing / 2));
  }
}

}  // namespace zentrova
