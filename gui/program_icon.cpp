/* Draws the program icon. */
#include "program_icon.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Paints the icon from shapes once per listed size instead of scaling one picture, and gathers the
// pixmaps in a single QIcon. The first call of the accessor does the drawing; later calls return
// the same static object. That first call must come after the QGuiApplication exists, because it
// creates pixmaps.
constexpr int kIconSizes[] = {16, 32, 48};

/* A 4x4 grid of pixels on the left, the run they pack into on the right. */
constexpr QRgb kGrid[4][4] = {
    {0xffe53935, 0xffe53935, 0xfffdd835, 0xff43a047},
    {0xffe53935, 0xfffdd835, 0xff43a047, 0xff1e88e5},
    {0xfffdd835, 0xff43a047, 0xff1e88e5, 0xff1e88e5},
    {0xff43a047, 0xff1e88e5, 0xff1e88e5, 0xff8e24aa},
};

QPixmap drawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The design is laid out on a 16-unit square: at size 48 a unit is 3 pixels, so the arrow's tip
  // lies at (43.5, 24).
  const qreal unit = size / 16.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x26, 0x32, 0x38));
  painter.drawRoundedRect(QRectF(0, 0, size, size), 3 * unit, 3 * unit);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const qreal cell = 2 * unit;
  // Cells start every 2 units but fill only 1.75, which leaves the dark background as grid lines.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      painter.fillRect(QRectF((1.5 + column * 2) * unit, (4 + row * 2) * unit, cell - unit / 4, cell - unit / 4),
                       QColor::fromRgba(kGrid[row][column]));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xff, 0xff, 0xff));
  const QPointF arrow[] = {{10 * unit, 6 * unit}, {14.5 * unit, 8 * unit}, {10 * unit, 10 * unit}};
  painter.drawPolygon(arrow, 3);
  painter.fillRect(QRectF(10.5 * unit, 11.5 * unit, 4 * unit, 1.5 * unit), QColor(0xfd, 0xd8, 0x35));
  return pixmap;
}

}  // namespace

const QIcon& programIcon() {
  static const QIcon icon = [] {
    QIcon drawn;
    for (int size : kIconSizes) drawn.addPixmap(drawIcon(size));
    return drawn;
  }();
  return icon;
}
