#pragma once

#include <QFont>
#include <QRect>

namespace sorvelin {

// The window's fixed layout is given in pixels for text of 12 pixels: 9 points at 96 dots per
// inch, the size of Qt's own default font and of the offscreen platform's.
inline constexpr int kLayoutFontPixels = 12;

// How much larger than the layout's own text `font` is: the height of a line of `font` over that
// of the same family at kLayoutFontPixels; 1 for that size and for any smaller one, so that no
// control ever gets smaller than its layout.
double layoutScale(const QFont& font);

// `rect` scaled by `scale`, each edge (left, top, right and bottom, the last two just outside it)
// rounded to the nearest pixel on its own, so that controls that touch or keep apart at one size
// do so at every size, and equal gaps differ by a pixel at most.
QRect scaledRect(const QRect& rect, double scale);

// A window's client area `area` scaled by `scale`: its size as a rect from its own corner, the
// way the controls inside it scale, and its place on the screen on its own.
QRect scaledClientArea(const QRect& area, double scale);

}  // namespace sorvelin
