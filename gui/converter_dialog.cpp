/* The main dialog: its lists, its handlers and the run it starts. */
#include "converter_dialog.h"

#include "about_dialog.h"
#include "busy_guard.h"
#include "dialog_templates.h"
#include "format_table.h"
#include "input_format.h"
#include "program_icon.h"
#include "settings_file.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// Fills the main dialog, keeps two shared records in step with its controls and turns them into an
// argument vector for the batch runner. createControls builds and connects the widgets; the first
// exec then calls initialise, which sets defaults, loads the settings file and brings the controls
// into line. The handlers write each choice to dialogSettings or dialogState. startConversion
// reads both, calls the runner and keeps lastRun_, from which showPreview opens its window.
// Compile-time checks tie the dialog's lists to the format and input tables.
DialogState dialogState;

namespace {

constexpr int kDialogFormatCount = static_cast<int>(std::size(kDialogFormatOrder));

/* The format row at a position of the dialog's list, or null. */
const FormatRow* dialogFormatAt(int index) {
  // An empty selection in a combo box has index -1, so callers can pass currentIndex() straight in
  // and test for null.
  return index >= 0 && index < kDialogFormatCount ? formatInfo(kDialogFormatOrder[index]) : nullptr;
}

/* One entry of a compression list: its label and the code it selects (a
   text of the compression table). */
struct CompressionItem {
  const char* label;
  const char* code;
};

constexpr CompressionItem kCompressA8[] = {{"no compress", "2"}, {"RLE8 L8", "22"}, {"RLE8 L24", "24"}};
constexpr CompressionItem kCompressYuv[] = {{"no compress", "1"}, {"SRLE8", "11"}};
constexpr CompressionItem kCompress16[] = {{"no compress", "1"}, {"RLE16 L8", "12"}, {"RLE16 L16", "13"}};
constexpr CompressionItem kCompressRgb888[] = {
    {"no compress", "1"}, {"RLE32 L8", "12"}, {"RLE32 L24", "14"}, {"SRLE8", "11"}, {"FRLE32", "16"}};
constexpr CompressionItem kCompressRgb666[] = {{"no compress", "1"}, {"RLE32 L8", "12"}, {"RLE32 L24", "14"}};
constexpr CompressionItem kCompressArgb8888[] = {
    {"no compress", "1"}, {"RLE32 L16", "13"}, {"RLE32 L32", "15"}, {"SRLE8", "11"}, {"FRLE32", "17"}};
constexpr CompressionItem kCompressRgba8888[] = {{"no compress", "1"}, {"RLE32 L16", "13"}, {"RLE32 L32", "15"}};
constexpr CompressionItem kCompress565Image[] = {
    {"no compress", "3"}, {"image only(RLE16)", "32"}, {"alpha only(RLE8)", "42"}, {"both", "52"}};
constexpr CompressionItem kCompressColour[] = {{"no compress", "2"}, {"alpha only(RLE8)", "22"}};
constexpr CompressionItem kCompress888Image[] = {
    {"no compress", "3"}, {"image only(RLE24)", "32"}, {"alpha only(RLE8)", "42"}, {"both", "52"}};
constexpr CompressionItem kCompressPalette32[] = {{"no compress", "1"}, {"SRLE8", "11"}};
constexpr CompressionItem kCompressNone[] = {{"no compress", "1"}};

/* The compression list of each OutputFormat code; empty for the formats the
   dialog does not offer. */
constexpr std::span<const CompressionItem> kCompressionLists[] = {
    kCompress16,        kCompress16,        kCompress16,       kCompress16,       kCompress565Image,
    kCompressColour,    kCompressPalette32, kCompressPalette32, kCompressPalette32, kCompressRgb888,
    kCompressArgb8888,  kCompressYuv,       kCompressNone,     kCompress16,       kCompress16,
    kCompressRgb666,    kCompressRgb666,    kCompressRgba8888, kCompress888Image, kCompressColour,
    kCompressA8,        {},                 {},                 {},                {},
    {},                 {},                 {},                {},                {},
    {},                 {},                 {},                 {},                {},
};
static_assert(std::size(kCompressionLists) == kFormatCount, "one compression list per OutputFormat code");

/* Each offered format lists codes its row accepts, each writing exactly the
   planes of the format's output and none twice; the list opens with the
   plain one, "no compress", the only item that codes no plane. */
constexpr bool compressionListsFitTheRows() {
  for (const FormatRow& format : kFormatRows) {
    const std::span<const CompressionItem> items = kCompressionLists[format.code];
    // A format has compression items exactly when it has a dialog label; either one without the
    // other stops the build.
    if (items.empty() != (format.dialogLabel == nullptr)) return false;
    for (size_t i = 0; i < items.size(); ++i) {
      const int codeRow = compressionCodeRow(items[i].code);
      if (!acceptsCode(format, codeRow)) return false;
      const CompressionRow& code = kCompressionRows[codeRow];
      const bool plain = std::string_view(items[i].label) == "no compress";
      // The middle test demands that plain and codesAPlane differ: the plain item codes no plane,
      // any other item codes at least one. The last test ties plain to position 0, which
      // chooseFormat selects for a newly chosen format.
      if (!coversPlanes(code, outputPlanesOf(format)) || plain == codesAPlane(code) || plain != (i == 0)) {
        return false;
      }
      for (size_t j = 0; j < i; ++j) {
        if (std::string_view(items[j].code) == items[i].code) return false;
      }
    }
  }
  return true;
}
static_assert(compressionListsFitTheRows());

/* The template's radio buttons of the input kinds the dialog offers: one per
   row of kInputFormats with dialog set, in table order, labelled with the
   row's name; each sets its row's batch code. */
constexpr ControlId kInputButtons[] = {kIdBmp, kIdPng};

constexpr bool inputButtonsFitTheRows() {
  size_t button = 0;
  for (const InputFormat& row : kInputFormats) {
    if (!row.dialog) continue;
    // More offered rows than buttons: give up here, before kInputButtons is indexed past its end.
    if (button == std::size(kInputButtons)) return false;
    bool labelled = false;
    for (const ControlTemplate& control : kMainDialogControls) {
      labelled = labelled || (control.id == kInputButtons[button] && control.kind == ControlKind::AutoRadio &&
                              std::string_view(control.text) == row.name);
    }
    if (!labelled) return false;
    ++button;
  }
  // Buttons left over after the last offered row fail the check as well.
  return button == std::size(kInputButtons);
}
static_assert(inputButtonsFitTheRows(), "one radio button per input row the dialog offers, named as the row");

/* The batch code of the row a button stands for. */
int32_t inputKindOfButton(size_t button) {
  for (const InputFormat& row : kInputFormats) {
    // The && keeps button from being counted down on rows the dialog does not offer. Button 1
    // passes the first offered row, dropping to 0, and matches the second.
    if (row.dialog && button-- == 0) return row.batchKind;
  }
  return kNoBatchKind;
}

constexpr const char* kNestItems[] = {"=3", "=4", "=5"};
// Position 0 of kNestItems stands for this limit, so limit and list position differ by 3: "=5" is
// item 2. A change to the first item's text has to change this too.
constexpr uint32_t kFirstNestLimit = 3;

/* The two formats that take one colour, with its display and its range. */
struct ColourFormat {
  OutputFormat format;
  const char* display;
  uint32_t maximum;
  const char* rangeError;
};

constexpr ColourFormat kColourFormats[] = {
    {kFormat8, "0x%04x", 0xFFFF,
     "Color指定は0x0000～0xffffです\n再入力をしてください"},
    {kFormat888C, "0x%06x", 0xFFFFFF,
     "Color指定は0x000000～0xffffffです\n再入力をしてください"},
};

// Null has two meanings here, no valid format at that index or a format that takes no colour;
// callers treat both as having no colour to show or parse.
const ColourFormat* colourFormatOf(int formatIndex) {
  const FormatRow* format = dialogFormatAt(formatIndex);
  if (format == nullptr) return nullptr;
  for (const ColourFormat& entry : kColourFormats)
    if (entry.format == format->code) return &entry;
  return nullptr;
}

// The longest text the colour formats produce within their ranges, "0xffffff", has 8 characters.
// startConversion cuts the typed text to this many bytes before parsing it.
constexpr size_t kColourBoxChars = 9;
// One byte less than the array, which leaves room for the terminating zero.
constexpr size_t kDirectoryChars = sizeof dialogState.selectedDirectory - 1;

constexpr char kAboutMenuText[] = "About Pixorant(&A)...";
constexpr char kPreviewMenuText[] = "Preview(&P)...";
constexpr char kSettingsCaption[] = "Pixorant & RLE TOOL Version 2.2";
/* The settings file was reset. */
constexpr char kSettingsResetText[] = "コンフィグファイルを初期化しました";
/* Choose the directory to convert. */
constexpr char kNoDirectoryText[] = "変換するディレクトリを設定してください";
constexpr char kPathTooLongText[] =
    "The chosen folder's path is longer than 255 characters.\nPlease choose a folder with a shorter path.";
constexpr char kErrorCaption[] = "Error";
constexpr char kBlankStatus[] = "                ";

void showMessageBox(QWidget* owner, const char* text, const char* caption, QMessageBox::Icon icon) {
  QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok, owner);
  box.exec();
}

// Covers the space and the five control characters from tab to carriage return. Written out rather
// than using isspace, it does not depend on the locale, and the bytes of UTF-8 text, which may be
// negative as char, are valid arguments.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Hexadecimal colour as typed: leading blanks, a sign and "0x" allowed, the
   whole text must be the number; an empty text is 0, a negative number is
   out of range. */
bool parseColourText(const std::string& text, uint32_t maximum, uint32_t& value) {
  const char* p = text.c_str();
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The prefix is skipped only when a hexadecimal digit follows it. For "0x" alone the loop below
  // reads the 0, stops at the x, and the text is refused because of what remains.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigitValue(p[2]) >= 0) p += 2;
  const char* digits = p;
  unsigned long long number = 0;
  for (; hexDigitValue(*p) >= 0; ++p) {
    number = number * 16 + static_cast<unsigned>(hexDigitValue(*p));
    // Holds the number at 0x100000000 once it exceeds 32 bits, so a long row of digits cannot wrap
    // round to a small value. The held value is greater than any uint32_t maximum, so the range
    // test below refuses it.
    if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull + 1;
  }
  /* Without digits nothing was read: the whole text remains. */
  const char* rest = p == digits ? text.c_str() : p;
  // An empty text passes with number 0, while "-" or a few blanks fail, since rest then points at
  // the start of a text that is not empty. "12g" fails on the g.
  if (*rest != '\0') return false;
  // "-0" is still accepted as 0.
  if (negative && number != 0) return false;
  if (number > maximum) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

// Makes a one-character argument from a small code: 1 becomes '1'. Only 0 to 9 give a digit; 10
// would give ':'.
char digitElement(int32_t value) { return static_cast<char>('0' + (value & 0xFF)); }

/* A new text shows from its start, as the window system's edit boxes do:
   "0x0000" is wider than its box in the dialog font. */
void setEditText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

/* A control of the main dialog, as the type its template row makes. */
template <class Control>
Control* controlOf(const QDialog& dialog, int id) {
  // qobject_cast gives null when the widget is of another class, so the class named in
  // createControls must be the one the template row produces.
  return qobject_cast<Control*>(findControl(dialog, id));
}

// Encodes text the way Qt encodes file names, so that a path shown in a box and the bytes handed
// to the runner name the same directory; textOf is the reverse.
std::string bytesOf(const QString& text) { return QFile::encodeName(text).toStdString(); }
QString textOf(const char* bytes) { return QFile::decodeName(QByteArray(bytes)); }

}  // namespace

// Only builds and connects the widgets. The lists stay unfilled and the settings unread until the
// first exec.
ConverterDialog::ConverterDialog(BatchRunner runner, DirectoryBrowser browser, QWidget* parent)
    : QDialog(parent), runner_(std::move(runner)), browser_(std::move(browser)) {
  createControls();
}

void ConverterDialog::createControls() {
  // Has to come first: the controlOf calls below look up the widgets that this call creates.
  buildDialog(*this, kMainDialogTemplate);
  directorySetButton_ = controlOf<QPushButton>(*this, kIdDirectorySet);
  convertStartButton_ = controlOf<QPushButton>(*this, kIdConvertStart);
  statusLine_ = controlOf<QLabel>(*this, kIdStatusLine);
  aboutButton_ = controlOf<QPushButton>(*this, kIdAbout);
  directoryBox_ = controlOf<QLineEdit>(*this, kIdDirectoryBox);
  formatList_ = controlOf<QComboBox>(*this, kIdFormatList);
  compressionGroup_ = controlOf<QGroupBox>(*this, kIdCompressionGroup);
  compressionList_ = controlOf<QComboBox>(*this, kIdCompressionList);
  colourBox_ = controlOf<QLineEdit>(*this, kIdColourBox);
  colourLabel_ = controlOf<QLabel>(*this, kIdColourLabel);
  // Keeps the order of kInputButtons, so a position in inputButtons_ is also the button number
  // that inputKindOfButton expects.
  for (ControlId id : kInputButtons) inputButtons_.push_back(controlOf<QRadioButton>(*this, id));
  ditherOffButton_ = controlOf<QRadioButton>(*this, kIdDitherOff);
  ditherOnButton_ = controlOf<QRadioButton>(*this, kIdDitherOn);
  ditheringGroup_ = controlOf<QGroupBox>(*this, kIdDitheringGroup);
  nestList_ = controlOf<QComboBox>(*this, kIdNestList);
  binaryButton_ = controlOf<QPushButton>(*this, kIdBinary);
  byteOrderButton_ = controlOf<QPushButton>(*this, kIdEndian);

  connect(directorySetButton_, &QPushButton::clicked, this, &ConverterDialog::chooseDirectory);
  connect(convertStartButton_, &QPushButton::clicked, this, &ConverterDialog::startConversion);
  connect(aboutButton_, &QPushButton::clicked, this, &ConverterDialog::showAbout);
  /* activated: user choices only, as programmatic selection sends no notification */
  connect(formatList_, &QComboBox::activated, this, &ConverterDialog::chooseFormat);
  connect(compressionList_, &QComboBox::activated, this, &ConverterDialog::chooseCompression);
  for (size_t button = 0; button < inputButtons_.size(); ++button) {
    // button is captured by value, because the loop variable is gone by the time a click arrives.
    connect(inputButtons_[button], &QRadioButton::clicked, this, [this, button] { chooseInput(button); });
  }
  connect(ditherOffButton_, &QRadioButton::clicked, this, &ConverterDialog::setDitheringOff);
  connect(ditherOnButton_, &QRadioButton::clicked, this, &ConverterDialog::setDitheringOn);
  connect(nestList_, &QComboBox::activated, this, &ConverterDialog::chooseNestLimit);
  connect(binaryButton_, &QPushButton::clicked, this, &ConverterDialog::toggleBinaryOutput);
  connect(byteOrderButton_, &QPushButton::clicked, this, &ConverterDialog::toggleByteOrder);
}

// Initialises on the first call only, so a dialog opened again keeps the choices made in it
// before.
int ConverterDialog::exec() {
  if (!initialised_) initialise();
  return QDialog::exec();
}

void ConverterDialog::setStatus(const char* text) {
  statusLine_->setText(QString::fromUtf8(text));
  /* The run that follows blocks the event loop: paint now. */
  statusLine_->repaint();
}

// Works in two passes: first every control and setting gets a default, then the settings file is
// loaded and the controls are set again from dialogSettings. The handlers called by hand here do
// the work that programmatic selection does not trigger.
void ConverterDialog::initialise() {
  initialised_ = true;

  /* Linux window managers own the window menu, so the About item lives in
     the dialog's context menu. */
  contextMenu_ = new QMenu(this);
  contextMenu_->addAction(QString::fromUtf8(kAboutMenuText), this, &ConverterDialog::showAbout);
  previewAction_ = contextMenu_->addAction(QString::fromUtf8(kPreviewMenuText), this, &ConverterDialog::showPreview);
  // There is nothing to preview until startConversion has filled lastRun_, and it enables the
  // action then.
  previewAction_->setEnabled(false);

  setWindowIcon(programIcon());

  QFont captionFont = convertStartButton_->font();
  captionFont.setPixelSize(14);
  captionFont.setWeight(QFont::Bold);
  convertStartButton_->setFont(captionFont);

  chooseInput(0);
  dialogSettings.dithering = 0;
  ditherOffButton_->setChecked(true);
  dialogSettings.endianness = 0;
  byteOrderButton_->setText(QStringLiteral("BIG"));

  for (OutputFormat code : kDialogFormatOrder) formatList_->addItem(QString::fromUtf8(formatInfo(code)->dialogLabel));
  formatList_->setCurrentIndex(0);
  // Called directly because setCurrentIndex does not emit activated. It also fills the compression
  // list and stores the code of its first item.
  chooseFormat();

  for (const char* item : kNestItems) nestList_->addItem(QString::fromUtf8(item));
  nestList_->setCurrentIndex(0);

  dialogState.colourValue = 0;
  directorySetButton_->setEnabled(true);
  convertStartButton_->setEnabled(false);

  // A result of 0 reports that the settings file was reset, which the user is told before the
  // controls are set from dialogSettings.
  if (SettingsFile().loadSettings() == 0) {
    /* A modal box already keeps the dialog from taking input. */
    showMessageBox(this, kSettingsResetText, kSettingsCaption, QMessageBox::Warning);
  }

  int formatIndex = dialogSettings.outputFormatIndex;
  // An index outside the list clears the selection. chooseFormat then returns early, so the loaded
  // value stays in dialogSettings and the compression list keeps the entries of the first format.
  formatList_->setCurrentIndex(formatIndex >= 0 && formatIndex < kDialogFormatCount ? formatIndex : -1);
  chooseFormat();
  /* A kind no button stands for checks the last one and is kept as it is. */
  size_t checked = inputButtons_.size() - 1;
  for (size_t button = 0; button < inputButtons_.size(); ++button) {
    if (inputKindOfButton(button) == dialogSettings.inputKind) checked = button;
  }
  inputButtons_[checked]->setChecked(true);
  (dialogSettings.dithering == 0 ? ditherOffButton_ : ditherOnButton_)->setChecked(true);
  // The subtraction is unsigned, so a limit below 3 wraps to a huge number and fails the same test
  // as one that is too large: 4 gives item 1, while 2 gives 0xFFFFFFFF and no selection.
  uint32_t nestItem = dialogSettings.nestLimit - kFirstNestLimit;
  nestList_->setCurrentIndex(nestItem < std::size(kNestItems) ? static_cast<int>(nestItem) : -1);
  byteOrderButton_->setText(dialogSettings.endianness == 0 ? QStringLiteral("BIG") : QStringLiteral("LITTLE"));

  auto hide = [](std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls) control->hide();
  };
  if (std::strcmp(dialogSettings.compressionVisibility, "invisible") == 0)
    hide({compressionGroup_, compressionList_, colourLabel_, colourBox_});
  if (std::strcmp(dialogSettings.ditheringVisibility, "invisible") == 0)
    hide({ditheringGroup_, ditherOffButton_, ditherOnButton_});

  // Set after the settings are loaded, so binary output starts off whatever choices were restored.
  dialogState.binaryOutput = 0;
}

void ConverterDialog::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is created in initialise, so a dialog that has not been through exec has none to
  // show.
  if (contextMenu_ != nullptr) contextMenu_->exec(event->globalPos());
}

void ConverterDialog::keyPressEvent(QKeyEvent* event) {
  /* Enter away from a push button ends the dialog, as Esc and the close box do. */
  bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The Enter key of the number pad arrives with KeypadModifier set, which must not count as a
  // held modifier. Shift+Enter is not plain and goes on to QDialog.
  bool plain = event->modifiers() == Qt::NoModifier ||
               (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  // With a push button focused, the key is left to QDialog, which can press a button on Enter.
  // Elsewhere that would press the default button instead of ending the dialog.
  if (enter && plain && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Makes the rest of the dialog follow the selected format: stores its index, rebuilds the
// compression list, and shows the colour controls where they apply. Runs on a user's choice and
// twice from initialise.
void ConverterDialog::chooseFormat() {
  int index = formatList_->currentIndex();
  // Hidden first and shown again at the end only for a colour format, so the early return below
  // leaves them hidden too.
  colourLabel_->hide();
  colourBox_->hide();
  const FormatRow* format = dialogFormatAt(index);
  if (format == nullptr) return;
  dialogSettings.outputFormatIndex = index;
  compressionList_->clear();
  // The lists are indexed by the format's code, not by its position in the dialog's list.
  for (const CompressionItem& item : kCompressionLists[format->code]) compressionList_->addItem(QString::fromUtf8(item.label));
  compressionList_->setCurrentIndex(0);
  // Selecting the first item sends no notification, so the stored code has to be updated here;
  // otherwise the code of the previous format would go to the runner.
  chooseCompression();
  if (const ColourFormat* colour = colourFormatOf(index)) {
    colourLabel_->show();
    colourBox_->show();
    char text[16];
    // The width in the display text is a minimum. Even a full 32-bit value takes only "0x", eight
    // digits and the terminating zero, 11 of the 16 bytes.
    std::snprintf(text, sizeof text, colour->display, dialogState.colourValue);
    setEditText(colourBox_, QString::fromLatin1(text));
  }
}

void ConverterDialog::chooseCompression() {
  const FormatRow* format = dialogFormatAt(dialogSettings.outputFormatIndex);
  int item = compressionList_->currentIndex();
  if (format == nullptr) return;
  std::span<const CompressionItem> items = kCompressionLists[format->code];
  if (item >= 0 && static_cast<size_t>(item) < items.size()) {
    // The combo box is filled in the order of items, so its index selects the matching code. The
    // result is dereferenced untested because compressionListsFitTheRows has already matched each
    // listed code to a table row at compile time.
    dialogState.compressionCode = compressionCodeNumber(*findCompressionCode(items[item].code));
  }
}

void ConverterDialog::chooseNestLimit() {
  int item = nestList_->currentIndex();
  if (item >= 0 && static_cast<size_t>(item) < std::size(kNestItems))
    dialogSettings.nestLimit = kFirstNestLimit + static_cast<uint32_t>(item);
}

// Serves both a click and the default set by initialise. Checking the button again after a click
// changes nothing, but the call from initialise needs it.
void ConverterDialog::chooseInput(size_t button) {
  dialogSettings.inputKind = inputKindOfButton(button);
  inputButtons_[button]->setChecked(true);
}

void ConverterDialog::setDitheringOff() {
  dialogSettings.dithering = 0;
  ditherOffButton_->setChecked(true);
}

void ConverterDialog::setDitheringOn() {
  dialogSettings.dithering = 1;
  ditherOnButton_->setChecked(true);
}

void ConverterDialog::toggleBinaryOutput() {
  dialogState.binaryOutput = dialogState.binaryOutput == 0 ? 1 : 0;
  binaryButton_->setText(dialogState.binaryOutput != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void ConverterDialog::toggleByteOrder() {
  // Any value other than 0 counts as little-endian, both here and in the caption, so one click on
  // such a value leads back to 0 and "BIG".
  dialogSettings.endianness = dialogSettings.endianness == 0 ? 1 : 0;
  byteOrderButton_->setText(dialogSettings.endianness != 0 ? QStringLiteral("LITTLE") : QStringLiteral("BIG"));
}

void ConverterDialog::showAbout() {
  /* Modal: the dialog takes no input until the box closes. */
  AboutDialog about(this);
  about.exec();
}

void ConverterDialog::showPreview() {
  if (!lastRun_) return;
  /* Decoding and converting the image again takes as long as the run did for it. */
  BusyGuard busyGuard;
  busyGuard.begin();
  // Closes the window of an earlier preview, so that at most one is open and it shows the latest
  // run.
  if (previewWindow_) previewWindow_->close();
  previewWindow_ = new PreviewWindow(*lastRun_, this);
  // A closed window deletes itself; without this each preview would remain allocated until its
  // parent, the dialog, is destroyed.
  previewWindow_->setAttribute(Qt::WA_DeleteOnClose);
  previewWindow_->show();
}

void ConverterDialog::chooseDirectory() {
  std::memset(dialogState.selectedDirectory, 0, sizeof dialogState.selectedDirectory);
  browseForDirectory();
  // No directory was chosen. browseForDirectory has already emptied the box and the stored path,
  // but a start button enabled earlier stays enabled, which is why startConversion tests the path
  // again.
  if (dialogState.selectedDirectory[0] == '\0') return;
  directoryBox_->setEnabled(true);
  convertStartButton_->setEnabled(true);
  setStatus(kBlankStatus);
  setEditText(directoryBox_, textOf(dialogState.selectedDirectory));
}

void ConverterDialog::browseForDirectory() {
  std::string initial = bytesOf(directoryBox_->text()).substr(0, kDirectoryChars);
  std::string chosen = browser_(this, initial);
  // A path that does not fit is refused rather than cut, since a shortened path could name a
  // different directory. Clearing it makes the rest behave as if nothing had been chosen.
  if (chosen.size() > kDirectoryChars) {
    showMessageBox(this, kPathTooLongText, kErrorCaption, QMessageBox::Warning);
    chosen.clear();
  }
  // Zeroing the whole array first supplies the terminator: the copy below fills at most
  // kDirectoryChars bytes and leaves the last one 0.
  std::memset(dialogState.selectedDirectory, 0, sizeof dialogState.selectedDirectory);
  std::memcpy(dialogState.selectedDirectory, chosen.data(), chosen.size());
  setEditText(directoryBox_, textOf(dialogState.selectedDirectory));
}

void ConverterDialog::startConversion() {
  BusyGuard busyGuard;
  // Saved before any check, so the choices are kept even when the colour or the directory stops
  // the run.
  SettingsFile().saveSettings();

  if (const ColourFormat* colour = colourFormatOf(dialogSettings.outputFormatIndex)) {
    std::string typed = bytesOf(colourBox_->text()).substr(0, kColourBoxChars);
    uint32_t value = 0;
    // On refusal value is not written and dialogState keeps the last accepted colour. The wait
    // cursor has not been asked for yet, so this return has nothing to undo.
    if (!parseColourText(typed, colour->maximum, value)) {
      showMessageBox(nullptr, colour->rangeError, kErrorCaption, QMessageBox::NoIcon);
      return;
    }
    dialogState.colourValue = value;
  }

  busyGuard.begin();
  if (dialogState.selectedDirectory[0] == '\0') {
    /* No run follows: the box should not show the wait cursor. */
    busyGuard.end();
    showMessageBox(nullptr, kNoDirectoryText, kErrorCaption, QMessageBox::NoIcon);
    return;
  }
  setStatus("Now Converting...");

  const FormatRow* format = dialogFormatAt(dialogSettings.outputFormatIndex);
  // The arguments in the order the batch runner takes them; the first stands where a program name
  // would. The colour goes out in decimal, so a typed 0x00ff is passed as "255".
  std::array<std::string, 9> elements = {
      "quorda",
      format != nullptr ? format->option : "",
      dialogState.selectedDirectory,
      std::string(1, digitElement(dialogState.binaryOutput)),
      std::to_string(dialogState.compressionCode),
      std::string(1, digitElement(dialogSettings.inputKind)),
      std::to_string(dialogState.colourValue),
      std::string(1, digitElement(dialogSettings.dithering)),
      std::string(1, digitElement(dialogSettings.endianness)),
  };
  std::array<char*, 9> vector;
  // The pointers refer to the strings in elements, which must stay alive and unresized during the
  // call. Unlike the argv of main, no null pointer follows the last one, so the count marks the
  // end.
  for (size_t i = 0; i < elements.size(); ++i) vector[i] = elements[i].data();

  // The box only decides whether to run. The directory converted is the one in dialogState, so
  // text edited in the box does not change it, but emptying the box cancels.
  if (!directoryBox_->text().isEmpty()) {
    BatchOutcome outcome = runner_(static_cast<int>(vector.size()), vector.data());
    busyGuard.end();
    // Read back from the argument strings, so the preview describes the run that took place even
    // if the controls change later: "1" gives 1 again through '1' - '0'. It is stored whatever the
    // result was. Only lastDone is moved from, so outcome.result can still be read below.
    lastRun_ = LastRun{{elements[5][0] - '0',
                        {.format = format != nullptr ? format->code : -1, .dither = elements[7] != "0"},
                        dialogState.compressionCode, dialogState.colourValue},
                       std::move(outcome.lastDone)};
    if (previewAction_ != nullptr) previewAction_->setEnabled(true);
    const int result = outcome.result;
    if (result == 0) {
      setStatus("Convertion is completed.");
      return;
    }
    char failed[48];
    // The longest int, -2147483648, makes a text of 39 characters, which fits with its terminator.
    std::snprintf(failed, sizeof failed, "Conversion failed (result %d).", result);
    setStatus(failed);
    return;
  }
  setStatus("Canceled.");
  // The button stays disabled until chooseDirectory gets a directory again.
  convertStartButton_->setEnabled(false);
  // Ended before the box opens, since the box waits for the user and no conversion is running.
  busyGuard.end();
  showMessageBox(this, "A Directory was not set.", kErrorCaption, QMessageBox::Critical);
}
