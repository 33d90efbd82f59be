/* The main dialog driven through its widgets: first start, loaded settings,
   the lists, the colour box, the argument vector handed to the runner, the
   directory choice, the refusals with their message boxes, About, the
   Preview item. */
#include "converter_app.h"
#include "converter_dialog.h"
#include "dialog_templates.h"
#include "gui_test_support.h"
#include "preview_window.h"
#include "settings_file.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the runner saw while it was running. The cursor and the status line change again before the
// button's click returns, so they have to be recorded from inside the run.
struct RunSeen {
  int count;
  std::vector<std::string> elements;
  bool waitCursor;
  QString status;
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

const QString kNoDirectoryText = utf8("変換するディレクトリを設定してください");
// The 16-bit formats allow four hex digits and the 24-bit ones six; each has its own refusal text.
const QString kColour16Error = utf8("Color指定は0x0000～0xffffです\n再入力をしてください");
const QString kColour24Error = utf8("Color指定は0x000000～0xffffffです\n再入力をしてください");

QStringList itemsOf(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

/* What the user does with a list: pick an item, which notifies the dialog. */
void choose(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  // Qt emits activated for the user's choice but not for setCurrentIndex, so the dialog would not
  // notice the change without this line. It is sent even when the index was already current.
  emit list->activated(index);
}

}  // namespace

// Each test drives a real dialog whose two outside contacts are replaced: the runner records its
// arguments in runs_ and returns a prepared outcome, and the browser records its start directory
// and returns a prepared path. Tests call openDialog first, mostly go on with chooseDirectory and
// pressConvertStart, and then compare the records, the widgets and the shared dialogState and
// dialogSettings.
class DialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDirectory> dir_;
  std::unique_ptr<ConverterDialog> dialog_;
  std::vector<RunSeen> runs_;
  std::vector<std::string> browserStarts_;
  // The path the next browser call returns; an empty one means that the user cancelled. init does
  // not reset it, because chooseDirectory sets it ahead of each click.
  std::string browserAnswer_;
  // Read when a run happens and not when the dialog is built, so a test can change it between two
  // runs of the same dialog.
  int runResult_ = 0;
  std::string runLastDone_; /* the stand-in run's last finished input */

  template <typename T>
  T* item(int id) {
    // The cast yields null when the control has another type than T, and callers use the result
    // unchecked, so T must match the control's class.
    return qobject_cast<T*>(findControl(*dialog_, id));
  }
  QComboBox* formats() { return item<QComboBox>(kIdFormatList); }
  QComboBox* compressions() { return item<QComboBox>(kIdCompressionList); }
  QPushButton* button(int id) { return item<QPushButton>(id); }
  QString status() { return item<QLabel>(kIdStatusLine)->text(); }
  // Asks whether the control would show once the dialog does, so a hidden dialog does not make its
  // controls count as hidden.
  bool shown(int id) { return findControl(*dialog_, id)->isVisibleTo(dialog_.get()); }

  /* Builds and initialises the dialog; returns the windows it showed meanwhile. */
  QList<SeenWindow> openDialog() {
    dialog_ = std::make_unique<ConverterDialog>(
        [this](int count, char** vector) {
          // The elements are copied into strings, since the vector's pointers need not stay valid
          // after the call. The status text is read here to catch the one shown during the run.
          runs_.push_back({count, std::vector<std::string>(vector, vector + count),
                           QApplication::overrideCursor() != nullptr &&
                               QApplication::overrideCursor()->shape() == Qt::WaitCursor,
                           status()});
          return BatchOutcome{runResult_, runLastDone_};
        },
        [this](QWidget*, const std::string& initial) {
          browserStarts_.push_back(initial);
          return browserAnswer_;
        });
    // It must exist before initialise, which may open the reset box and wait there until something
    // closes it.
    ModalAnswerer answerer;
    dialog_->initialise();
    dialog_->show();
    return answerer.seen();
  }

  // Clicks the directory button with the given answer ready. An empty path plays a cancelled
  // browser.
  void chooseDirectory(const std::string& path) {
    browserAnswer_ = path;
    QTest::mouseClick(button(kIdDirectorySet), Qt::LeftButton);
  }

  // Presses the button and returns the windows that opened meanwhile. An empty list means that the
  // run was neither refused nor interrupted by a box.
  QList<SeenWindow> pressConvertStart() {
    ModalAnswerer answerer;
    QTest::mouseClick(button(kIdConvertStart), Qt::LeftButton);
    return answerer.seen();
  }

private slots:
  void initTestCase() { prepareTestApplication(); }

  void init() {
    dir_ = std::make_unique<TestDirectory>();
    resetDialogProcessState();
    runs_.clear();
    browserStarts_.clear();
    runResult_ = 0;
    runLastDone_.clear();
  }

  void cleanup() {
    // The dialog goes first, while the directory it worked in still exists.
    dialog_.reset();
    dir_.reset();
  }

  // The fresh directory holds no settings file, so the dialog writes the defaults, says so in one
  // box, and shows those defaults in its controls.
  void firstStartWritesDefaults() {
    QList<SeenWindow> seen = openDialog();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Pixorant & RLE TOOL Version 2.2"));
    QCOMPARE(seen[0].text, utf8("コンフィグファイルを初期化しました"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].parent, dialog_.get());
    QCOMPARE(readWholeFile(kSettingsFileName), std::string(kDefaultSettingsBytes));

    QCOMPARE(dialog_->windowTitle(), QStringLiteral("Pixorant&RLE TOOL Ver.2.2"));
    QCOMPARE(formats()->count(), 21);
    QCOMPARE(formats()->currentText(), QStringLiteral("A8"));
    QCOMPARE(itemsOf(compressions()), QStringList({"no compress", "RLE8 L8", "RLE8 L24"}));
    // Code 2 is A8's "no compress"; the codes depend on the format, as the table of
    // compressionListPerFormat shows.
    QCOMPARE(dialogState.compressionCode, 2);
    // The default settings hide the compression group. The colour controls are hidden because A8
    // takes no colour.
    for (int id : {kIdCompressionGroup, kIdCompressionList, kIdColourLabel, kIdColourBox}) QVERIFY(!shown(id));
    for (int id : {kIdDitheringGroup, kIdDitherOff, kIdDitherOn}) QVERIFY(shown(id));
    QVERIFY(item<QRadioButton>(kIdBmp)->isChecked());
    QVERIFY(!item<QRadioButton>(kIdPng)->isChecked());
    QVERIFY(item<QRadioButton>(kIdDitherOff)->isChecked());
    QCOMPARE(itemsOf(item<QComboBox>(kIdNestList)), QStringList({"=3", "=4", "=5"}));
    QCOMPARE(item<QComboBox>(kIdNestList)->currentText(), QStringLiteral("=3"));
    QCOMPARE(dialogSettings.nestLimit, 3u);
    QCOMPARE(button(kIdEndian)->text(), QStringLiteral("BIG"));
    QCOMPARE(button(kIdBinary)->text(), QStringLiteral("OFF"));
    // Converting stays disabled until a directory has been chosen.
    QVERIFY(!button(kIdConvertStart)->isEnabled());
    QVERIFY(button(kIdDirectorySet)->isEnabled());
    QVERIFY(!item<QLineEdit>(kIdDirectoryBox)->isEnabled());
    QVERIFY(status().isEmpty());
  }

  void loadedSettingsAreApplied() {
    // The two last lines differ in their capital letter on purpose: "Invisible" leaves the
    // compression list shown, while "invisible" hides the dithering group. The comparison is by
    // exact case.
    writeWholeFile(kSettingsFileName, ";\r\n[DIR NAME1] = d:\\x\r\n[DIR OUTFILE] = 16\r\n[DIR INFILE] = 1\r\n"
                                      "[DIR DITHER] = 1\r\n[DIR NEST] = 5\r\n[DIR ENDIANNESS] = 1\r\n"
                                      "[Compression] = Invisible\r\n[Dithering] = invisible\r\n");
    QVERIFY(openDialog().isEmpty());
    QCOMPARE(formats()->currentText(), QStringLiteral("RGB888(Color)+A8"));
    QCOMPARE(itemsOf(compressions()), QStringList({"no compress", "alpha only(RLE8)"}));
    QVERIFY(shown(kIdCompressionList));
    QVERIFY(shown(kIdColourBox));
    // Format 16 takes a 24-bit colour, so the box shows six digits.
    QCOMPARE(item<QLineEdit>(kIdColourBox)->text(), QStringLiteral("0x000000"));
    QVERIFY(item<QRadioButton>(kIdPng)->isChecked());
    QVERIFY(item<QRadioButton>(kIdDitherOn)->isChecked());
    // Hiding the dithering controls does not drop their value; the loaded ON is still checked
    // above.
    for (int id : {kIdDitheringGroup, kIdDitherOff, kIdDitherOn}) QVERIFY(!shown(id));
    QCOMPARE(item<QComboBox>(kIdNestList)->currentText(), QStringLiteral("=5"));
    QCOMPARE(button(kIdEndian)->text(), QStringLiteral("LITTLE"));
  }

  /* A FIFO of the settings file's name: the dialog comes up at once with
     the reset box, runs, and leaves the FIFO as it was. */
  void settingsNameHeldByFifo() {
    // Opening a FIFO normally waits for the other end, and nobody opens it here, so a dialog that
    // simply opened the name would hang.
    QVERIFY(::mkfifo(kSettingsFileName, 0600) == 0);
    QList<SeenWindow> seen = openDialog();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, utf8("コンフィグファイルを初期化しました"));
    QVERIFY(dialog_->isVisible());
    QCOMPARE(formats()->currentText(), QStringLiteral("A8"));

    chooseDirectory(dir_->path());
    QVERIFY(pressConvertStart().isEmpty());
    QCOMPARE(runs_.size(), size_t(1));
    QCOMPARE(status(), QStringLiteral("Convertion is completed."));
    struct stat held {};
    // lstat looks at the name itself and does not follow a link. A FIFO here means that neither
    // the reset nor the save before the run put a regular file in its place.
    QVERIFY(::lstat(kSettingsFileName, &held) == 0 && S_ISFIFO(held.st_mode));
  }

  /* Values outside their range are kept and handed on as they are. */
  void outOfRangeSettingsReachTheRun() {
    std::string bytes = kDefaultSettingsBytes;
    // The lengths cover the whole searched text, 17 characters here. If the defaults no longer
    // held the line, find would return npos and replace would throw.
    bytes.replace(bytes.find("[DIR OUTFILE] = 0"), 17, "[DIR OUTFILE] = 25");
    bytes.replace(bytes.find("[DIR INFILE] = 0"), 16, "[DIR INFILE] = 2");
    bytes.replace(bytes.find("[DIR NEST] = 3"), 14, "[DIR NEST] = 9");
    writeWholeFile(kSettingsFileName, bytes);
    QVERIFY(openDialog().isEmpty());
    // The list has 21 items, 0 to 20, so 25 selects none of them.
    QCOMPARE(formats()->currentIndex(), -1);
    // With no valid format the compression list is that of format 0.
    QCOMPARE(itemsOf(compressions()), QStringList({"no compress", "RLE8 L8", "RLE8 L24"}));
    QCOMPARE(item<QComboBox>(kIdNestList)->currentIndex(), -1);
    // Any value but BMP's 0 that is tried here shows as PNG, 2 as well as 1.
    QVERIFY(item<QRadioButton>(kIdPng)->isChecked());

    chooseDirectory(dir_->path());
    QVERIFY(pressConvertStart().isEmpty());
    QCOMPARE(runs_.size(), size_t(1));
    // Element 1 is the format option; it is passed empty when the index names no format, while the
    // vector keeps its length.
    QCOMPARE(runs_[0].elements[1], std::string());
    QCOMPARE(runs_[0].elements[5], std::string("2"));
    // The nesting limit is not part of the argument vector. The run takes it from dialogSettings,
    // so that is where the 9 must arrive.
    QCOMPARE(dialogSettings.nestLimit, 9u);
    QVERIFY(readWholeFile(kSettingsFileName).find("[DIR OUTFILE] = 25\r\n") != std::string::npos);
  }

  void hiddenCompressionStillShowsColour() {
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    QVERIFY(openDialog().isEmpty());
    // RGB565(Color)+A8 needs a colour. The defaults hide the compression list, and that must not
    // take the colour controls with it.
    choose(formats(), 14);
    QVERIFY(!shown(kIdCompressionList));
    QVERIFY(shown(kIdColourLabel));
    QVERIFY(shown(kIdColourBox));
    QCOMPARE(dialogState.compressionCode, 2);
  }

  /* The example run: RGB888, RLE32 L24, PNG, dithering ON, LITTLE, Binary ON. */
  void convertStartBuildsTheVector() {
    openDialog();
    choose(formats(), 8);
    // Item 2 of the RGB888 list is "RLE32 L24", code 14, which becomes element 4 below.
    choose(compressions(), 2);
    QTest::mouseClick(item<QRadioButton>(kIdPng), Qt::LeftButton);
    QTest::mouseClick(item<QRadioButton>(kIdDitherOn), Qt::LeftButton);
    QTest::mouseClick(button(kIdEndian), Qt::LeftButton);
    QTest::mouseClick(button(kIdBinary), Qt::LeftButton);
    QCOMPARE(button(kIdEndian)->text(), QStringLiteral("LITTLE"));
    QCOMPARE(button(kIdBinary)->text(), QStringLiteral("ON"));
    QVERIFY(!item<QRadioButton>(kIdBmp)->isChecked());
    QVERIFY(!item<QRadioButton>(kIdDitherOff)->isChecked());
    choose(item<QComboBox>(kIdNestList), 2);
    // Set directly, because RGB888 does not read the colour box. 0x1234 is passed in decimal as
    // 4660, element 6.
    dialogState.colourValue = 0x1234;
    chooseDirectory(dir_->path());

    QVERIFY(pressConvertStart().isEmpty());
    QCOMPARE(runs_.size(), size_t(1));
    QCOMPARE(runs_[0].count, 9);
    // Element 0 is the program name, 1 the format option, 2 the directory, 4 the compression code
    // and 6 the colour. Numbers are passed as decimal text.
    QCOMPARE(runs_[0].elements, std::vector<std::string>({"quorda", "-888", dir_->path(), "1", "14", "1", "4660",
                                                          "1", "1"}));
    QVERIFY(runs_[0].waitCursor);
    QCOMPARE(runs_[0].status, QStringLiteral("Now Converting..."));
    QCOMPARE(status(), QStringLiteral("Convertion is completed."));
    // The wait cursor seen inside the run must be taken off again afterwards.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(dialogSettings.nestLimit, 5u);

    std::string saved = readWholeFile(kSettingsFileName);
    for (const char* line : {"[DIR NAME1] = c:\\\r\n", "[DIR OUTFILE] = 8\r\n", "[DIR INFILE] = 1\r\n",
                             "[DIR DITHER] = 1\r\n", "[DIR NEST] = 5\r\n", "[DIR ENDIANNESS] = 1\r\n"})
      QVERIFY2(saved.find(line) != std::string::npos, line);

    /* Toggles go back. */
    QTest::mouseClick(button(kIdEndian), Qt::LeftButton);
    QTest::mouseClick(button(kIdBinary), Qt::LeftButton);
    QCOMPARE(button(kIdEndian)->text(), QStringLiteral("BIG"));
    QCOMPARE(button(kIdBinary)->text(), QStringLiteral("OFF"));
    // BIG is stored as 0 and LITTLE as 1.
    QCOMPARE(dialogSettings.endianness, 0);
    QCOMPARE(dialogState.binaryOutput, uint16_t(0));
  }

  /* The status line after a run: the success text only for result 0. */
  void statusTellsRunResult_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 0 << "Convertion is completed.";
    // 516 does not fit the eight bits of a process exit status, where it would become 4. The
    // status line must show the runner's result uncut.
    QTest::newRow("failure code") << 516 << "Conversion failed (result 516).";
    QTest::newRow("exit status 1") << 1 << "Conversion failed (result 1).";
    QTest::newRow("negative") << -1 << "Conversion failed (result -1).";
  }

  void statusTellsRunResult() {
    QFETCH(int, result);
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    openDialog();
    chooseDirectory(dir_->path());
    runResult_ = result;
    QVERIFY(pressConvertStart().isEmpty());
    QCOMPARE(runs_.size(), size_t(1));
    // QTEST compares with the row's "text" column, which is why that column is not fetched above.
    QTEST(status(), "text");
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(button(kIdConvertStart)->isEnabled());

    /* The next run's outcome replaces it. */
    runResult_ = result == 0 ? 516 : 0;
    pressConvertStart();
    QCOMPARE(status(), result == 0 ? QStringLiteral("Conversion failed (result 516).")
                                   : QStringLiteral("Convertion is completed."));
  }

  // One row per format, named by its index. codes[i] belongs to items[i], and the same label can
  // stand for different codes: "no compress" is 2 for A8 and the Color+A8 formats, 3 for the
  // Image+A8 formats and 1 for the others.
  void compressionListPerFormat_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("formatText");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("option");

    const QStringList sixteen = {"no compress", "RLE16 L8", "RLE16 L16"};
    const QList<int> sixteenCodes = {1, 12, 13};
    const QStringList srle = {"no compress", "SRLE8"};
    QTest::newRow("0") << 0 << "A8" << QStringList{"no compress", "RLE8 L8", "RLE8 L24"} << QList<int>{2, 22, 24}
                       << "-A8";
    QTest::newRow("1") << 1 << "YUV422" << srle << QList<int>{1, 11} << "-422";
    QTest::newRow("2") << 2 << "RGB565" << sixteen << sixteenCodes << "-565";
    QTest::newRow("3") << 3 << "RGB555" << sixteen << sixteenCodes << "-555";
    QTest::newRow("4") << 4 << "ARGB1555" << sixteen << sixteenCodes << "-1555";
    QTest::newRow("5") << 5 << "RGBA5551" << sixteen << sixteenCodes << "-5551";
    QTest::newRow("6") << 6 << "ARGB4444" << sixteen << sixteenCodes << "-4444";
    QTest::newRow("7") << 7 << "RGBA4444" << sixteen << sixteenCodes << "-444A4";
    // FRLE32 is code 16 here but 17 for ARGB8888 below, so a code cannot be derived from the
    // label.
    QTest::newRow("8") << 8 << "RGB888" << QStringList{"no compress", "RLE32 L8", "RLE32 L24", "SRLE8", "FRLE32"}
                       << QList<int>{1, 12, 14, 11, 16} << "-888";
    QTest::newRow("9") << 9 << "RGB666" << QStringList{"no compress", "RLE32 L8", "RLE32 L24"}
                       << QList<int>{1, 12, 14} << "-666";
    QTest::newRow("10") << 10 << "ARGB6666" << QStringList{"no compress", "RLE32 L8", "RLE32 L24"}
                        << QList<int>{1, 12, 14} << "-6666";
    QTest::newRow("11") << 11 << "ARGB8888" << QStringList{"no compress", "RLE32 L16", "RLE32 L32", "SRLE8", "FRLE32"}
                        << QList<int>{1, 13, 15, 11, 17} << "-8888";
    QTest::newRow("12") << 12 << "RGBA8888" << QStringList{"no compress", "RLE32 L16", "RLE32 L32"}
                        << QList<int>{1, 13, 15} << "-888A8";
    QTest::newRow("13") << 13 << "RGB565(Image)+A8"
                        << QStringList{"no compress", "image only(RLE16)", "alpha only(RLE8)", "both"}
                        << QList<int>{3, 32, 42, 52} << "-8565";
    QTest::newRow("14") << 14 << "RGB565(Color)+A8" << QStringList{"no compress", "alpha only(RLE8)"}
                        << QList<int>{2, 22} << "-8";
    QTest::newRow("15") << 15 << "RGB888(Image)+A8"
                        << QStringList{"no compress", "image only(RLE24)", "alpha only(RLE8)", "both"}
                        << QList<int>{3, 32, 42, 52} << "-888_A";
    QTest::newRow("16") << 16 << "RGB888(Color)+A8" << QStringList{"no compress", "alpha only(RLE8)"}
                        << QList<int>{2, 22} << "-888_C";
    QTest::newRow("17") << 17 << "32PAL256" << srle << QList<int>{1, 11} << "-32PAL256";
    QTest::newRow("18") << 18 << "32PAL16" << srle << QList<int>{1, 11} << "-32PAL16";
    QTest::newRow("19") << 19 << "32PAL2" << srle << QList<int>{1, 11} << "-32PAL2";
    // The one format with a single item, so its list offers no real choice.
    QTest::newRow("20") << 20 << "16PAL256" << QStringList{"no compress"} << QList<int>{1} << "-16PAL256";
  }

  void compressionListPerFormat() {
    QFETCH(int, format);
    QFETCH(QList<int>, codes);
    QFETCH(QString, option);
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    openDialog();
    chooseDirectory(dir_->path());
    choose(formats(), format);
    QTEST(formats()->currentText(), "formatText");
    QTEST(itemsOf(compressions()), "items");
    QCOMPARE(compressions()->currentIndex(), 0);
    // Counting down ends on item 0, so the later run and its expected code start from the first
    // item.
    for (int i = codes.size() - 1; i >= 0; --i) {
      choose(compressions(), i);
      QCOMPARE(dialogState.compressionCode, codes[i]);
    }
    /* Changing the format goes back to the first item. */
    choose(formats(), format == 17 ? 18 : 17);
    QCOMPARE(dialogState.compressionCode, 1);
    choose(formats(), format);
    QCOMPARE(dialogState.compressionCode, codes[0]);

    pressConvertStart();
    QCOMPARE(runs_.size(), size_t(1));
    QCOMPARE(QString::fromStdString(runs_[0].elements[1]), option);
    QCOMPARE(runs_[0].elements[4], std::to_string(codes[0]));
  }

  /* The keyboard changes the lists as the mouse does. */
  void keyboardSelectsFormat() {
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    openDialog();
    // Key presses reach the list that has the focus; two steps down from index 0 lead to index 2.
    formats()->setFocus();
    QTest::keyClick(formats(), Qt::Key_Down);
    QTest::keyClick(formats(), Qt::Key_Down);
    QCOMPARE(formats()->currentText(), QStringLiteral("RGB565"));
    QCOMPARE(dialogSettings.outputFormatIndex, 2);
    QCOMPARE(itemsOf(compressions()).value(1), QStringLiteral("RLE16 L8"));
  }

  /* The lists have no text field: typing picks the item that starts with
     the typed text, and the run uses the item shown. */
  void typingPicksAListItem_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The index into the argument vector that the typed choice should change, with the value
    // expected there.
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("elementValue");
    QTest::addColumn<QString>("savedLine");
    QTest::newRow("format") << int(kIdFormatList) << "RGB555" << "RGB555" << 1 << "-555" << "[DIR OUTFILE] = 3";
    QTest::newRow("format prefix") << int(kIdFormatList) << "ARGB8" << "ARGB8888" << 1 << "-8888"
                                   << "[DIR OUTFILE] = 11";
    // "RLE" fits two items of the A8 list, and the first of them, code 22, is taken.
    QTest::newRow("compression") << int(kIdCompressionList) << "RLE" << "RLE8 L8" << 4 << "22"
                                 << "[DIR OUTFILE] = 0";
    // Nesting has no element in the vector, so this row checks that the format option is still -A8
    // and finds the choice in the saved line.
    QTest::newRow("nest") << int(kIdNestList) << "=5" << "=5" << 1 << "-A8" << "[DIR NEST] = 5";
  }

  void typingPicksAListItem() {
    QFETCH(int, list);
    QFETCH(QString, typed);
    QFETCH(int, element);
    QFETCH(QString, savedLine);
    std::string bytes = kDefaultSettingsBytes;
    // The defaults hide the compression list, and a hidden widget cannot take the focus. The first
    // "invisible" is replaced to bring it into view.
    bytes.replace(bytes.find("invisible"), 9, "visible");
    writeWholeFile(kSettingsFileName, bytes);
    openDialog();
    for (int id : {kIdFormatList, kIdCompressionList, kIdNestList}) {
      QVERIFY(!item<QComboBox>(id)->isEditable());
      QCOMPARE(item<QComboBox>(id)->lineEdit(), nullptr);
    }
    chooseDirectory(dir_->path());
    QComboBox* typedInto = item<QComboBox>(list);
    typedInto->setFocus();
    // The keys follow one another without delay, so Qt joins them into one search text instead of
    // starting a new search with each letter.
    QTest::keyClicks(typedInto, typed);
    QTEST(typedInto->currentText(), "shown");

    QVERIFY(pressConvertStart().isEmpty());
    QCOMPARE(runs_.size(), size_t(1));
    QTEST(QString::fromStdString(runs_[0].elements[element]), "elementValue");
    QVERIFY2(readWholeFile(kSettingsFileName).find(savedLine.toStdString() + "\r\n") != std::string::npos,
             qPrintable(savedLine));
  }

  void colourBox_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("element");
    QTest::newRow("0xFFFF") << 14 << "0xFFFF" << true << "65535";
    // The text is read as hex without a prefix too: 0x10000 is 65536, one more than 0xFFFF.
    QTest::newRow("10000 is hex") << 14 << "10000" << false << "";
    QTest::newRow("12G") << 14 << "12G" << false << "";
    // An empty box counts as colour 0, whereas blanks alone are refused further down.
    QTest::newRow("empty") << 14 << "" << true << "0";
    QTest::newRow("blanks, sign, prefix") << 14 << "  +0Xab" << true << "171";
    QTest::newRow("blanks only") << 14 << "  " << false << "";
    QTest::newRow("prefix only") << 14 << "0x" << false << "";
    QTest::newRow("negative") << 14 << "-1" << false << "";
    // A minus sign is not refused by itself; the value decides, so -0 passes and -1 does not.
    QTest::newRow("minus zero") << 14 << "-0" << true << "0";
    QTest::newRow("trailing blank") << 14 << "ff " << false << "";
    // The z is the tenth character and is cut off; the nine before it read as 1.
    QTest::newRow("first nine characters") << 14 << "000000001z" << true << "1";
    QTest::newRow("24-bit largest") << 16 << "0xffffff" << true << "16777215";
    // 0x1000000 is 16777216, one more than the largest 24-bit colour.
    QTest::newRow("24-bit too large") << 16 << "1000000" << false << "";
    // Nine F digits take 36 bits. The value must be refused and not wrapped or cut to something
    // that fits.
    QTest::newRow("beyond 32 bits") << 16 << "FFFFFFFFF" << false << "";
  }

  void colourBox() {
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, element);
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    openDialog();
    chooseDirectory(dir_->path());
    // A colour none of the rows can produce by accident, so that a refused text is seen to leave
    // the old colour alone.
    dialogState.colourValue = 77;
    choose(formats(), format);
    // This has to follow the choice of the format, which fills the box with the current colour.
    item<QLineEdit>(kIdColourBox)->setText(typed);
    QList<SeenWindow> seen = pressConvertStart();
    /* The settings are saved whatever the colour. */
    QVERIFY(readWholeFile(kSettingsFileName).find("[DIR OUTFILE] = " + std::to_string(format)) != std::string::npos);
    if (accepted) {
      QVERIFY(seen.isEmpty());
      QCOMPARE(runs_.size(), size_t(1));
      QCOMPARE(QString::fromStdString(runs_[0].elements[6]), element);
      // An accepted colour ends the row here; the checks below are for refused ones.
      return;
    }
    QCOMPARE(runs_.size(), size_t(0));
    QCOMPARE(dialogState.colourValue, 77u);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Error"));
    QCOMPARE(seen[0].text, format == 14 ? kColour16Error : kColour24Error);
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    // The colour refusal has no parent window and no icon, unlike the box for an emptied
    // directory, which has both.
    QCOMPARE(seen[0].parent, nullptr);
  }

  void colourDisplay() {
    openDialog();
    choose(formats(), 14);
    QVERIFY(shown(kIdColourLabel));
    QCOMPARE(item<QLineEdit>(kIdColourBox)->text(), QStringLiteral("0x0000"));
    choose(formats(), 16);
    QCOMPARE(item<QLineEdit>(kIdColourBox)->text(), QStringLiteral("0x000000"));
    item<QLineEdit>(kIdColourBox)->setText("abc");
    chooseDirectory(dir_->path());
    // The box is read when a run starts, and that is what stores the typed abc as 0xabc. The
    // format changes after it show the stored colour padded to four or six digits.
    pressConvertStart();
    QCOMPARE(dialogState.colourValue, 0xabcu);
    choose(formats(), 14);
    QCOMPARE(item<QLineEdit>(kIdColourBox)->text(), QStringLiteral("0x0abc"));
    choose(formats(), 16);
    QCOMPARE(item<QLineEdit>(kIdColourBox)->text(), QStringLiteral("0x000abc"));
    /* Other formats do not read the box; the colour carries over. */
    choose(formats(), 2);
    QVERIFY(!shown(kIdColourLabel));
    QVERIFY(!shown(kIdColourBox));
    pressConvertStart();
    // 0xabc is 2748. RGB565 hides the box, but the vector still carries the last colour.
    QCOMPARE(runs_.back().elements[6], std::string("2748"));
  }

  void directoryChoice() {
    openDialog();
    chooseDirectory(dir_->path());
    // The first browser starts from an empty path because the directory box is still empty.
    QCOMPARE(browserStarts_, std::vector<std::string>({""}));
    QCOMPARE(std::string(dialogState.selectedDirectory), dir_->path());
    QCOMPARE(item<QLineEdit>(kIdDirectoryBox)->text(), QString::fromStdString(dir_->path()));
    QVERIFY(item<QLineEdit>(kIdDirectoryBox)->isEnabled());
    QVERIFY(button(kIdConvertStart)->isEnabled());
    // Choosing a directory sets the status to sixteen blanks, not to an empty text.
    QCOMPARE(status(), QString(16, QLatin1Char(' ')));

    /* A typed path is where the browser starts; cancelling empties the choice. */
    item<QLineEdit>(kIdDirectoryBox)->setText("/typed/by/hand");
    chooseDirectory("");
    QCOMPARE(browserStarts_.back(), std::string("/typed/by/hand"));
    QCOMPARE(dialogState.selectedDirectory[0], '\0');
    QVERIFY(item<QLineEdit>(kIdDirectoryBox)->text().isEmpty());
    // Cancelling does not disable the button again, so the missing directory has to be refused
    // when it is pressed.
    QVERIFY(button(kIdConvertStart)->isEnabled());

    QList<SeenWindow> seen = pressConvertStart();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Error"));
    QCOMPARE(seen[0].text, kNoDirectoryText);
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].parent, nullptr);
    QVERIFY(runs_.empty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  void emptiedDirectoryBoxCancels() {
    openDialog();
    chooseDirectory(dir_->path());
    // Emptying the box by hand leaves the chosen directory in dialogState. This is a different
    // case from a cancelled browser: the status says "Canceled.", the button is disabled, and the
    // box has a parent and the critical icon.
    item<QLineEdit>(kIdDirectoryBox)->clear();
    QList<SeenWindow> seen = pressConvertStart();
    QVERIFY(runs_.empty());
    QCOMPARE(status(), QStringLiteral("Canceled."));
    QVERIFY(!button(kIdConvertStart)->isEnabled());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Error"));
    QCOMPARE(seen[0].text, QStringLiteral("A Directory was not set."));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].parent, dialog_.get());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    /* A typed box runs the chosen directory, not the typed text. */
    chooseDirectory(dir_->path());
    item<QLineEdit>(kIdDirectoryBox)->setText("/elsewhere");
    pressConvertStart();
    QCOMPARE(runs_.size(), size_t(1));
    QCOMPARE(runs_[0].elements[2], dir_->path());
  }

  void longPathRefused() {
    openDialog();
    // One slash and 254 letters make 255 characters, the longest path the dialog takes. The path
    // does not exist, and choosing it does not need it to.
    std::string longest = "/" + std::string(254, 'd');
    // chooseDirectory does not answer boxes itself, so this has to be in place before the refused
    // path is chosen.
    ModalAnswerer answerer;
    chooseDirectory(longest + "d");
    QVERIFY(dialogState.selectedDirectory[0] == '\0');
    QVERIFY(item<QLineEdit>(kIdDirectoryBox)->text().isEmpty());
    // No directory had been chosen before, so the refusal leaves the button disabled as at the
    // start.
    QVERIFY(!button(kIdConvertStart)->isEnabled());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("Error"));
    QVERIFY(answerer.seen()[0].text.contains(QStringLiteral("255")));
    QCOMPARE(answerer.seen()[0].parent, dialog_.get());

    chooseDirectory(longest);
    QCOMPARE(std::string(dialogState.selectedDirectory), longest);
    QVERIFY(button(kIdConvertStart)->isEnabled());
  }

  void aboutFromButtonAndContextMenu() {
    openDialog();
    ModalAnswerer answerer;
    QTest::mouseClick(button(kIdAbout), Qt::LeftButton);
    auto* menu = dialog_->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("About Pixorant(&A)..."));
    menu->actions()[0]->trigger();
    /* A right click pops the menu up; its item is picked with the keyboard. */
    QTimer::singleShot(50, [] {
      QWidget* popup = QApplication::activePopupWidget();
      QVERIFY(popup != nullptr);
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    });
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), dialog_->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dialog_.get(), &rightClick);
    // One About window each from the button, the triggered menu action and the popup menu.
    QCOMPARE(answerer.seen().size(), 3);
    for (const SeenWindow& about : answerer.seen()) {
      QCOMPARE(about.className, QStringLiteral("AboutDialog"));
      QCOMPARE(about.title, QStringLiteral("About"));
      QCOMPARE(about.parent, dialog_.get());
      QVERIFY(about.labels.contains(QStringLiteral("Pixorant & RLE TOOL Ver.2.2")));
    }
  }

  /* The Preview item waits for a run; then it opens the window of the file
     the runner says the run finished last, a new one for each request. Closing it leaves the dialog as
     it was. */
  void previewAfterARun() {
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    openDialog();
    // value() gives null instead of failing when the menu has no second action, and the next line
    // checks for that.
    QAction* preview = dialog_->findChild<QMenu*>()->actions().value(1);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->text(), QStringLiteral("Preview(&P)..."));
    QVERIFY(!preview->isEnabled());

    /* Emptied directory box: no run, so still nothing to preview. */
    chooseDirectory(dir_->path());
    item<QLineEdit>(kIdDirectoryBox)->clear();
    pressConvertStart();
    QVERIFY(runs_.empty());
    QVERIFY(!preview->isEnabled());

    // A failed run enables Preview as well; what counts is that a run took place.
    runResult_ = 1;
    // This file is never created, so the window has to name it and explain why it can't be shown.
    runLastDone_ = dir_->filePath("gone.bmp");
    chooseDirectory(dir_->path());
    QVERIFY(pressConvertStart().isEmpty());
    QCOMPARE(runs_.size(), size_t(1));
    QVERIFY(preview->isEnabled());

    QList<SeenWindow> seen;
    {
      ModalAnswerer answerer;
      preview->trigger();
      seen = answerer.seen();
    }
    QVERIFY(seen.isEmpty());
    auto* window = dialog_->findChild<PreviewWindow*>();
    QVERIFY(window != nullptr && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Preview"));
    /* The run's own last finished input, which no longer exists. */
    const QString message = window->findChild<QLabel*>(QStringLiteral("message"))->text();
    QVERIFY2(message.startsWith(QStringLiteral("No image of the last run can be shown: ") +
                                QString::fromStdString(runLastDone_) + QStringLiteral(": ")),
             qPrintable(message));
    preview->trigger();
    // The replaced window may be deleted only after control returns to the event loop, so the
    // count is polled until one window is left.
    QTRY_COMPARE(dialog_->findChildren<PreviewWindow*>().size(), 1);
    QVERIFY(dialog_->findChild<PreviewWindow*>() != window);
    dialog_->findChild<PreviewWindow*>()->close();
    // Closing the window deletes it, again not necessarily at once.
    QTRY_VERIFY(dialog_->findChild<PreviewWindow*>() == nullptr);
    QCOMPARE(status(), QStringLiteral("Conversion failed (result 1)."));
    QVERIFY(dialog_->isVisible());
  }

  void escapeAndEnterCloseTheDialog() {
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    openDialog();
    // The key goes to a control inside the dialog, which leaves it to the dialog: Escape rejects,
    // Return accepts.
    QTest::keyClick(formats(), Qt::Key_Escape);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Rejected));

    dialog_->show();
    formats()->setFocus();
    QTest::keyClick(formats(), Qt::Key_Return);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));

    // The same dialog is shown again after each close, so every step starts from a visible window.
    dialog_->show();
    item<QRadioButton>(kIdPng)->setFocus();
    QTest::keyClick(item<QRadioButton>(kIdPng), Qt::Key_Return);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));

    /* On a push button Enter presses it instead. */
    dialog_->show();
    button(kIdEndian)->setFocus();
    QTest::keyClick(button(kIdEndian), Qt::Key_Return);
    QVERIFY(dialog_->isVisible());
    QCOMPARE(button(kIdEndian)->text(), QStringLiteral("LITTLE"));
  }

  /* The real browser: Qt's own directory dialog with the title and start. */
  void qtBrowser() {
    QDir(QString::fromStdString(dir_->path())).mkdir("images");
    std::string images = dir_->filePath("images");
    QString title;
    QString start;
    bool dirsOnly = false;
    bool accept = false;
    // Declared after the variables its handler refers to, so the timer is destroyed before them.
    QTimer timer;
    timer.setInterval(10);
    // browseWithQtDialog blocks until its dialog closes, so the inspection and the answer have to
    // come from a timer that fires inside the dialog's own loop.
    connect(&timer, &QTimer::timeout, [&] {
      auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // The timer keeps firing until the dialog is up and visible; other ticks do nothing.
      if (browser == nullptr || !browser->isVisible()) return;
      title = browser->windowTitle();
      start = browser->directory().absolutePath();
      dirsOnly = browser->testOption(QFileDialog::ShowDirsOnly) && browser->fileMode() == QFileDialog::Directory;
      if (accept)
        static_cast<QDialog*>(browser)->accept();
      else
        browser->reject();
    });
    timer.start();
    // The first call is rejected and must give an empty path, the sign of a cancelled choice; the
    // second accepts the start directory as it is.
    QCOMPARE(browseWithQtDialog(nullptr, images), std::string());
    QCOMPARE(title, QStringLiteral("Convert Folder"));
    QCOMPARE(start, QString::fromStdString(images));
    QVERIFY(dirsOnly);
    accept = true;
    QCOMPARE(browseWithQtDialog(nullptr, images), images);
  }

  /* Qt runs in the user's locale; the engine's run sees the C locale. */
  void runsInCLocale() {
    // Copied at once, since a later setlocale call may overwrite the text it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8") != nullptr);
    std::string during;
    // inCLocale wraps a runner and gives back a runner. The 9 passed as count returns as the
    // result, which shows that arguments and outcome go through unchanged.
    const BatchOutcome outcome = inCLocale([&](int count, char**) {
      during = std::setlocale(LC_NUMERIC, nullptr);
      return BatchOutcome{count, "last.bmp"};
    })(9, nullptr);
    std::string after = std::setlocale(LC_ALL, nullptr);
    // Put back before the comparisons, because a failing QCOMPARE leaves the function and the
    // other tests would run in the changed locale.
    std::setlocale(LC_ALL, before.c_str());
    QCOMPARE(outcome.result, 9);
    QCOMPARE(outcome.lastDone, std::string("last.bmp"));
    QCOMPARE(during, std::string("C"));
    QCOMPARE(after, std::string("C.UTF-8"));
  }

  // An empty value in a row means that the variable is not set.
  void displayCheck_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("X display") << QByteArray() << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("Wayland display") << QByteArray() << QByteArray() << QByteArray("wayland-0") << true;
    // A named platform needs its own display: the Wayland one does not help xcb, nor DISPLAY the
    // wayland platform two rows down.
    QTest::newRow("xcb without display") << QByteArray("xcb") << QByteArray() << QByteArray("wayland-0") << false;
    // What follows the colon is an option of the platform and does not change its name.
    QTest::newRow("xcb with display") << QByteArray("xcb:foo") << QByteArray(":1") << QByteArray() << true;
    QTest::newRow("wayland without display") << QByteArray("wayland") << QByteArray(":0") << QByteArray() << false;
    // One usable entry of the list is enough: wayland has no display here, but xcb does.
    QTest::newRow("fallback list") << QByteArray("wayland;xcb") << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << true;
  }

  void displayCheck() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    QByteArray saved[3];
    bool had[3];
    // Same order as names, as both arrays are walked with one index.
    QByteArray wanted[3] = {platform, display, wayland};
    for (int i = 0; i < 3; ++i) {
      // qgetenv returns an empty value both for an unset and for an empty variable, so whether it
      // was set is kept separately to restore it exactly.
      had[i] = qEnvironmentVariableIsSet(names[i]);
      saved[i] = qgetenv(names[i]);
      if (wanted[i].isEmpty())
        qunsetenv(names[i]);
      else
        qputenv(names[i], wanted[i]);
    }
    bool available = displayAvailable();
    int argc = 1;
    char name[] = "pixorant";
    char* argv[] = {name, nullptr};
    // Dialog mode is started just for the rows without a display, where it must return 1. With a
    // display it would open a real dialog and wait, so those rows are given the expected 1.
    int dialogExit = available ? 1 : runDialogMode(argc, argv, [](int, char**) { return BatchOutcome{}; });
    for (int i = 0; i < 3; ++i) {
      if (had[i])
        qputenv(names[i], saved[i]);
      else
        qunsetenv(names[i]);
    }
    // The checks come after the environment is restored, since a failing one leaves the function
    // at once.
    QTEST(available, "available");
    QCOMPARE(dialogExit, 1);
  }
};

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
