/* The dialogs' look: every control where its template puts it, the dialog
   font and the caption font, and PNG renderings of both dialogs written into
   the build directory for review (gui_main_dialog.png, gui_about_dialog.png). */
#include "about_dialog.h"
#include "converter_dialog.h"
#include "dialog_templates.h"
#include "gui_test_support.h"
#include "settings_file.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Shows both dialogs for real and measures them against their templates. Template rectangles are
// in dialog units, so a test first derives the pixel size of a unit from the dialog's own font and
// then maps each expected rectangle through it; a wrong font therefore shifts the expected
// geometry too, which is why the font has its own test. The renderings are saved after the checks,
// so a picture is written only when the function has got that far.
const QString kOutputDir = QStringLiteral(PIXORANT_TEST_OUTPUT_DIR);

/* Each listed control's geometry is its template rectangle in pixels; a
   combo box keeps its own field height. */
void compareWithTemplate(const QDialog& dialog, const DialogTemplate& dialogTemplate, DialogUnits units) {
  for (const ControlTemplate& control : dialogTemplate.controls) {
    // Controls that share the "no id" value cannot be told apart by findControl, so their geometry
    // is not checked.
    if (control.id == kNoControlId) continue;
    QWidget* widget = findControl(dialog, control.id);
    QVERIFY2(widget != nullptr, qPrintable(QStringLiteral("control %1").arg(control.id)));
    QRect expected = mapDialogRect(units, control.x, control.y, control.cx, control.cy);
    QRect actual = widget->geometry();
    if (qobject_cast<QComboBox*>(widget) != nullptr) expected.setHeight(actual.height());
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("control %1").arg(control.id)));
  }
}

void saveRendering(QWidget& window, const QString& name) {
  QPixmap picture = window.grab();
  // grab() renders in device pixels, so the two sizes agree only at a device pixel ratio of 1.
  QCOMPARE(picture.size(), window.size());
  QVERIFY(picture.save(kOutputDir + QLatin1Char('/') + name));
}

}  // namespace

class RenderTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDirectory> dir_;

private slots:
  void initTestCase() { prepareTestApplication(); }
  void init() {
    dir_ = std::make_unique<TestDirectory>();
    resetDialogProcessState();
  }
  void cleanup() { dir_.reset(); }

  void dialogFontIsTheSubstitute() {
    QFont font(QString::fromUtf8(kDialogFontFace), kDialogFontPoints);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
    /* Message boxes use the application font, which has the Japanese glyphs. */
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("IPAPGothic"));
    // U+30B3 is a katakana letter; the check catches a font that has the right family name but
    // lacks the Japanese glyphs.
    QVERIFY(QFontMetrics(QApplication::font()).inFontUcs4(0x30B3));
    DialogUnits units = dialogBaseUnits(font);
    QVERIFY(units.cx > 0 && units.cy > 0);
  }

  void mainDialog() {
    // Starts from the default file and changes two values in place. The counts are the lengths of
    // the replaced texts: "invisible" has 9 characters and "[DIR OUTFILE] = 0" has 17, so the CR
    // LF after each stays.
    std::string bytes = kDefaultSettingsBytes;
    bytes.replace(bytes.find("invisible"), 9, "visible");
    bytes.replace(bytes.find("[DIR OUTFILE] = 0"), 17, "[DIR OUTFILE] = 14");
    writeWholeFile(kSettingsFileName, bytes);
    // Stands in for the batch run and the directory chooser, so the two clicks below convert
    // nothing and open no chooser. The default BatchOutcome is what leads to the completion text.
    ConverterDialog dialog([](int, char**) { return BatchOutcome{}; },
                           [](QWidget*, const std::string&) { return std::string("/home/user/images/icons"); });
    dialog.initialise();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    qobject_cast<QPushButton*>(findControl(dialog, kIdDirectorySet))->click();
    qobject_cast<QPushButton*>(findControl(dialog, kIdConvertStart))->click();
    QCOMPARE(qobject_cast<QLabel*>(findControl(dialog, kIdStatusLine))->text(), QStringLiteral("Convertion is completed."));

    DialogUnits units = dialogBaseUnits(dialog.font());
    // 267 by 146 is the dialog's size in dialog units.
    QCOMPARE(dialog.size(), mapDialogRect(units, 0, 0, 267, 146).size());
    compareWithTemplate(dialog, kMainDialogTemplate, units);

    QFont caption = findControl(dialog, kIdConvertStart)->font();
    QCOMPARE(caption.pixelSize(), 14);
    QCOMPARE(caption.weight(), QFont::Bold);
    QVERIFY(!dialog.windowIcon().isNull());
    saveRendering(dialog, QStringLiteral("gui_main_dialog.png"));
  }

  void aboutDialog() {
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    DialogUnits units = dialogBaseUnits(about.font());
    QCOMPARE(about.size(), mapDialogRect(units, 0, 0, 235, 55).size());
    auto* ok = about.findChild<QPushButton*>();
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->geometry(), mapDialogRect(units, 178, 7, 50, 14));
    saveRendering(about, QStringLiteral("gui_about_dialog.png"));
  }
};

QTEST_MAIN(RenderTest)
#include "render_test.moc"
