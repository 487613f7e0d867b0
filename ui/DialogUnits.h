#pragma once

#include <QRect>
#include <QSize>

namespace zentrova {

// The dialogs are laid out in dialog units, as their templates give them.
// At the default dialog font one unit is 1.5 pixels across and 1.625 pixels
// down (a quarter of the average character width, an eighth of its height).
inline constexpr double kPixelsPerUnitX = 1.5;
inline constexpr double kPixelsPerUnitY = 1.625;

constexpr int UnitsToPixelsX(int units) { return static_cast<int>(units * kPixelsPerUnitX + 0.5); }
constexpr int UnitsToPixelsY(int units) { return static_cast<int>(units * kPixelsPerUnitY + 0.5); }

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
