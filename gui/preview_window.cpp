/* The preview window: two pictures, their captions and the error line. */
#include "preview_window.h"

#include "format_table.h"

#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

/* Images whose longer side is below this are scaled up by a whole factor
   towards it; those above kLargestSide are scaled down to it. */
constexpr int kSmallSide = 128;
constexpr int kLargestSide = 512;
// Side of one checkerboard square, in pixels of the scaled picture.
constexpr int kCheckerCell = 8;

// Scales the image, then paints it over a checkerboard. The QImage only borrows image.pixels, so
// the image must live until drawImage has run; the returned pixmap no longer needs it.
QPixmap pictureOf(const RgbaImage& image) {
  const QImage pixels(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
  const int side = std::max(image.width, image.height);
  // The whole-number division picks the factor: a 20 × 10 image gets 128 / 20 = 6 and becomes 120
  // × 60, while a longer side of 100 gives 1 and stays as it is. A 1024 × 256 image shrinks to 512
  // × 128.
  const QImage scaled =
      side > kLargestSide
          ? pixels.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          : pixels.scaled(pixels.size() * std::max(1, kSmallSide / side), Qt::IgnoreAspectRatio,
                          Qt::FastTransformation);
  // A new pixmap's contents are undefined, so the squares must cover all of it before the image is
  // drawn; squares that overrun the right or bottom edge are clipped.
  QPixmap picture(scaled.size());
  QPainter painter(&picture);
  for (int y = 0; y < picture.height(); y += kCheckerCell)
    for (int x = 0; x < picture.width(); x += kCheckerCell)
      painter.fillRect(x, y, kCheckerCell, kCheckerCell,
                       (x / kCheckerCell + y / kCheckerCell) % 2 == 0 ? QColor(0xCC, 0xCC, 0xCC) : Qt::white);
  painter.drawImage(0, 0, scaled);
  return picture;
}

// The label starts without a parent; adding it to the window's layout hands over ownership.
QLabel* pictureLabel(const RgbaImage& image, const char* name) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(pictureOf(image));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Identical pictures have an infinite PSNR, which gets words instead of a number; 34.567 becomes
// "34.57 dB".
QString psnrText(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("∞ (no difference)") : QStringLiteral("%1 dB").arg(psnr, 0, 'f', 2);
}

// Needs a preview that previewLastImage filled successfully, since the format row is used without
// a null check. Each arg() replaces the lowest-numbered marker left, so the calls must keep the
// order of the text.
QString metricsText(const ImagePreview& preview) {
  const FormatRow& format = *formatInfo(preview.format);
  return QStringLiteral("%1, %2 × %3 pixels, max channel error %4, PSNR %5")
      .arg(QString::fromUtf8(format.dialogLabel != nullptr ? format.dialogLabel : format.name))
      .arg(preview.source.width)
      .arg(preview.source.height)
      .arg(preview.error.maxDifference)
      .arg(psnrText(preview.error.psnr));
}

}  // namespace

PreviewWindow::PreviewWindow(const LastRun& run, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Preview"));
  auto* layout = new QGridLayout(this);
  // Ties the window to the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  ImagePreview preview;
  const Result shown = previewLastImage(run, preview);
  if (!shown.ok()) {
    // The cause may carry a path in the file system's bytes, so it is decoded as a file name.
    auto* message = new QLabel(QStringLiteral("No image of the last run can be shown: ") +
                               QFile::decodeName(shown.cause.c_str()));
    message->setObjectName(QStringLiteral("message"));
    layout->addWidget(message, 0, 0);
    return;
  }
  auto* path = new QLabel(QFile::decodeName(preview.path.c_str()));
  path->setObjectName(QStringLiteral("path"));
  auto* metrics = new QLabel(metricsText(preview));
  metrics->setObjectName(QStringLiteral("metrics"));
  layout->addWidget(path, 0, 0, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Source")), 1, 0);
  layout->addWidget(new QLabel(QStringLiteral("Display")), 1, 1);
  layout->addWidget(pictureLabel(preview.source, "source"), 2, 0);
  layout->addWidget(pictureLabel(preview.display, "display"), 2, 1);
  layout->addWidget(metrics, 3, 0, 1, 2);
}
