/* The preview of the last run's image: exactly the file the run finished
   last, a run without one, every dialog format previewed through the core,
   and the window with its pictures and error line for known pixels
   (rendered to gui_preview_window.png in the build directory for review).
   conversion_test.cpp checks that file against a real batch run. */
#include "format_table.h"
#include "fixtures.h"
#include "gui_test_support.h"
#include "last_conversion.h"
#include "preview_window.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const QString kOutputDir = QStringLiteral(PIXORANT_TEST_OUTPUT_DIR);

/* RGB565 keeps these exactly; (7, 7, 7) at (1, 2) shows as (0, 4, 0): errors
   7, 3 and 7, so over the 64 samples MSE = 107 / 64 and PSNR = 45.90 dB. */
uint32_t knownColours(int x, int y) {
  if (x == 1 && y == 2) return 0xFF070707;
  constexpr uint32_t kExact[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284};
  return kExact[(x + y * 4) % 6];
}

/* Varying alpha, transparent in the top left corner. */
uint32_t translucent(int x, int y) {
  const uint32_t alpha = x == 0 && y == 0 ? 0 : 0x40u * static_cast<uint32_t>(y) + 0x3F;
  return alpha << 24 | static_cast<uint32_t>(x * 60) << 16 | static_cast<uint32_t>(y * 50) << 8 | 0x80;
}

int32_t firstAcceptedCode(int32_t format) {
  for (const CompressionRow& code : kCompressionRows)
    if (isPairingAccepted(format, code)) return std::stoi(code.text);
  return 0;
}

/* A run in format that finished lastDone last (none when empty). */
LastRun runOf(const std::string& lastDone, int32_t format) {
  LastRun run;
  run.choices.options.format = format;
  run.choices.compressionCode = firstAcceptedCode(format);
  run.choices.colour = format == kFormat8 ? 0xF81F : format == kFormat888C ? 0x2080C0 : 0;
  run.lastDone = lastDone;
  return run;
}

QImage pictureOf(const PreviewWindow& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->pixmap().toImage() : QImage();
}

QString textOf(const PreviewWindow& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QString();
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDirectory> dir_;

  std::string makeBmp(const std::string& name, int width, int height, int bits,
                      const std::function<uint32_t(int, int)>& colourAt) {
    const std::string path = dir_->filePath(name.c_str());
    fs::create_directories(fs::path(path).parent_path());
    writeBytes(path, makeTrueColourBmp(width, height, bits, colourAt));
    return path;
  }

private slots:
  void initTestCase() { prepareTestApplication(); }
  void init() { dir_ = std::make_unique<TestDirectory>(); }
  void cleanup() { dir_.reset(); }

  /* The file the run finished last, whatever else its directory holds; a
     run that finished none, or whose file no longer converts, says why. */
  void previewsTheRunsLastFinishedFile() {
    const std::string first = makeBmp("run/a.bmp", 2, 2, 24, knownColours);
    makeBmp("run/b.bmp", 3, 1, 24, knownColours);
    ImagePreview preview;
    Result shown = previewLastImage(runOf(first, kFormat565), preview);
    QVERIFY2(shown.ok(), shown.cause.c_str());
    QCOMPARE(preview.path, first);
    QCOMPARE(preview.display.width, 2);

    shown = previewLastImage(runOf("", kFormat565), preview);
    QVERIFY(!shown.ok());
    QCOMPARE(shown.cause, std::string("the run converted no image"));
    writeWholeFile(first, "not a bitmap");
    shown = previewLastImage(runOf(first, kFormat565), preview);
    QVERIFY(!shown.ok());
    QCOMPARE(shown.file, first);
    QVERIFY2(shown.cause.starts_with(first + ": ") && shown.cause.size() > first.size() + 2, shown.cause.c_str());
  }

  /* Every format the dialog offers goes through the core and the preview:
     palette formats from an indexed BMP of their palette size, the others
     from a 32-bit BMP with varying alpha. Formats that keep 8 bits a channel
     show the source exactly: with their alpha, or (rgb888) as a display
     without alpha shows it. */
  void everyDialogFormatPreviews() {
    for (OutputFormat code : kDialogFormatOrder) {
      const FormatRow& row = *formatInfo(code);
      const std::string directory = dir_->filePath(row.name);
      fs::create_directory(directory);
      if (row.group == kGroupPalette) {
        std::vector<uint32_t> palette;
        for (int k = 0; k < row.paletteEntries; ++k) palette.push_back((0x0B0705u * static_cast<uint32_t>(k)) & 0xFFFFFF);
        writeBytes(directory + "/a.bmp", makeIndexedBmp(4, 2, row.indexBits, palette, [&](int x, int y) {
                     return static_cast<uint8_t>((x + 4 * y) % row.paletteEntries);
                   }));
      } else {
        writeBytes(directory + "/a.bmp", makeTrueColourBmp(4, 2, 32, translucent));
      }
      ImagePreview preview;
      QVERIFY2(previewLastImage(runOf(directory + "/a.bmp", code), preview).ok(), row.name);
      QCOMPARE(preview.display.width, 4);
      QCOMPARE(preview.display.height, 2);
      QCOMPARE(preview.source.pixels.size(), preview.display.pixels.size());
      const bool exact = code == kFormat8888 || code == kFormat888A8 || code == kFormat888A || code == kFormat888 ||
                         (row.group == kGroupPalette && code != kFormat16Pal256);
      if (exact)
        QVERIFY2(std::isinf(preview.error.psnr), row.name);
      else if (row.group != kGroupPacked)
        QVERIFY2(preview.error.maxDifference > 0, row.name);
    }
  }

  /* RGB565 of known colours: both pictures 4 x 4 scaled up 32 times pixel
     by pixel, the error line with the known figures. */
  void windowShowsKnownRgb565Error() {
    PreviewWindow window(runOf(makeBmp("icons/known.bmp", 4, 4, 24, knownColours), kFormat565));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(textOf(window, "path"), QString::fromStdString(dir_->filePath("icons/known.bmp")));
    QCOMPARE(textOf(window, "metrics"),
             QStringLiteral("RGB565, 4 × 4 pixels, max channel error 7, PSNR 45.90 dB"));
    const QImage source = pictureOf(window, "source");
    const QImage display = pictureOf(window, "display");
    QCOMPARE(source.size(), QSize(128, 128));
    QCOMPARE(display.size(), QSize(128, 128));
    for (QPoint corner : {QPoint(32, 64), QPoint(63, 95)}) {
      QCOMPARE(source.pixelColor(corner), QColor(7, 7, 7));
      QCOMPARE(display.pixelColor(corner), QColor(0, 4, 0));
    }
    QCOMPARE(display.pixelColor(0, 0), QColor(0xFF, 0, 0));
    QCOMPARE(display.pixelColor(127, 127), QColor(0xFF, 0xFF, 0xFF));

    const QPixmap screenshot = window.grab();
    QVERIFY(screenshot.save(kOutputDir + QStringLiteral("/gui_preview_window.png")));
  }

  /* A format that keeps every sample is identical; transparent pixels show
     the checkerboard. Large images are scaled down to fit. */
  void windowShowsIdenticalAndTransparent() {
    PreviewWindow window(runOf(makeBmp("alpha/a.bmp", 4, 4, 32, translucent), kFormat8888));
    QCOMPARE(textOf(window, "metrics"),
             QStringLiteral("ARGB8888, 4 × 4 pixels, max channel error 0, PSNR ∞ (no difference)"));
    QCOMPARE(pictureOf(window, "display").pixelColor(0, 0), QColor(0xCC, 0xCC, 0xCC));
    QCOMPARE(pictureOf(window, "display").pixelColor(8, 0), QColor(Qt::white));

    PreviewWindow large(runOf(makeBmp("large/a.bmp", 1024, 256, 24, knownColours), kFormat565));
    QCOMPARE(pictureOf(large, "source").size(), QSize(512, 128));
    QCOMPARE(pictureOf(large, "display").size(), QSize(512, 128));
  }

  void windowSaysWhyWhenNothingShows() {
    PreviewWindow window(runOf("", kFormat565));
    QCOMPARE(textOf(window, "message"), QStringLiteral("No image of the last run can be shown: the run converted no image"));
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("display")) == nullptr);
  }
};

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
