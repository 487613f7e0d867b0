#pragma once

#include <QFont>

#include "res/Language.h"

namespace zentrova {

// The font of a dialog template: the platform's dialog face, semi-condensed
// where it has such a cut, for the English templates, a Japanese Gothic face
// for the Japanese ones, at `pointSize`.
QFont TemplateFont(Language language, int pointSize);

}  // namespace zentrova

class QLabel;

namespace zentrova {

// The templates were measured for narrower faces than the ones found here:
// shrinks the label's font (down to 6 points) until every line of its text
// fits its template width, and lets the label grow about its middle to the
// height of its lines, so that no text is cut off.
void FitLabelText(QLabel* label);

}  // namespace zentrova
