#include "form_scale.h"

#include <QFontMetricsF>
#include <cmath>

namespace sorvelin {
namespace {

int scaledEdge(int edge, double scale) { return int(std::lround(edge * scale)); }

}  // namespace

double layoutScale(const QFont& font) {
  // The same family at the layout's size, so that the factor follows the size the desktop asks
  // for (in points at its dots per inch) and not the shape of its family.
  QFont layoutFont = font;
  layoutFont.setPixelSize(kLayoutFontPixels);
  const qreal layoutHeight = QFontMetricsF(layoutFont).height();
  const qreal height = QFontMetricsF(font).height();
  // A smaller font leaves the layout as it is: its text fits a layout made for larger text.
  if (!(layoutHeight > 0) || !(height > layoutHeight)) return 1.0;
  return height / layoutHeight;
}

QRect scaledRect(const QRect& rect, double scale) {
  const int left = scaledEdge(rect.x(), scale);
  const int top = scaledEdge(rect.y(), scale);
  const int right = scaledEdge(rect.x() + rect.width(), scale);
  const int bottom = scaledEdge(rect.y() + rect.height(), scale);
  return QRect(left, top, right - left, bottom - top);
}

QRect scaledClientArea(const QRect& area, double scale) {
  return QRect(scaledEdge(area.x(), scale), scaledEdge(area.y(), scale),
               scaledEdge(area.width(), scale), scaledEdge(area.height(), scale));
}

}  // namespace sorvelin
