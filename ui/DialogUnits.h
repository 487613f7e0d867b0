#pragma once

#include <QRect>
#include <QSize>

namespace zentrova {

// The dialogs are laid out in dialog units, as their templates give them.
// At the default dialog font one unit is 3/2 pixels across and 13/8 pixels
// down (a quarter of the average character width, an eighth of its height),
// rounded half up; in whole numbers, so no rounding of a double can slip.
constexpr int UnitsToPixelsX(int units) { return (3 * units + 1) / 2; }
constexpr int UnitsToPixelsY(int units) { return (13 * units + 4) / 8; }
static_assert(UnitsToPixelsX(1) == 2 && UnitsToPixelsX(2) == 3 && UnitsToPixelsX(3) == 5);
static_assert(UnitsToPixelsY(1) == 2 && UnitsToPixelsY(4) == 7 && UnitsToPixelsY(8) == 13);

// A control's rectangle from its template position (x, y, width, height).
// Both edges are converted, so that adjacent controls stay adjacent.
inline QRect DialogRect(int x, int y, int width, int height) {
  const int left = UnitsToPixelsX(x);
  const int top = UnitsToPixelsY(y);
  return {left, top, UnitsToPixelsX(x + width) - left, UnitsToPixelsY(y + height) - top};
}

inline QSize DialogSize(int width, int height) {
  return {UnitsToPixelsX(width), UnitsToPixelsY(height)};
}

}  // namespace zentrova
