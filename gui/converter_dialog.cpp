/* The main dialog: its lists, its handlers and the run it starts. */
#include "converter_dialog.h"

#include "about_dialog.h"
#include "busy_guard.h"
#include "dialog_templates.h"
#include "engine_state.h"
#include "format_table.h"
#include "program_icon.h"
#include "settings_file.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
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
#include <span>
#include <string>

DialogState dialogState;

namespace {

constexpr int kDialogFormatCount = static_cast<int>(std::size(kDialogFormatOrder));

/* The format row at a position of the dialog's list, or null. */
const FormatRow* dialogFormatAt(int index) {
  return index >= 0 && index < kDialogFormatCount ? formatInfo(kDialogFormatOrder[index]) : nullptr;
}

struct CompressionItem {
  const char* text;
  int32_t code;
};

constexpr CompressionItem kCompressA8[] = {{"no compress", 2}, {"RLE8 L8", 22}, {"RLE8 L24", 24}};
constexpr CompressionItem kCompressYuv[] = {{"no compress", 1}, {"SRLE8", 11}};
constexpr CompressionItem kCompress16[] = {{"no compress", 1}, {"RLE16 L8", 12}, {"RLE16 L16", 13}};
constexpr CompressionItem kCompressRgb888[] = {
    {"no compress", 1}, {"RLE32 L8", 12}, {"RLE32 L24", 14}, {"SRLE8", 11}, {"FRLE32", 16}};
constexpr CompressionItem kCompressRgb666[] = {{"no compress", 1}, {"RLE32 L8", 12}, {"RLE32 L24", 14}};
constexpr CompressionItem kCompressArgb8888[] = {
    {"no compress", 1}, {"RLE32 L16", 13}, {"RLE32 L32", 15}, {"SRLE8", 11}, {"FRLE32", 17}};
constexpr CompressionItem kCompressRgba8888[] = {{"no compress", 1}, {"RLE32 L16", 13}, {"RLE32 L32", 15}};
constexpr CompressionItem kCompress565Image[] = {
    {"no compress", 3}, {"image only(RLE16)", 32}, {"alpha only(RLE8)", 42}, {"both", 52}};
constexpr CompressionItem kCompressColour[] = {{"no compress", 2}, {"alpha only(RLE8)", 22}};
constexpr CompressionItem kCompress888Image[] = {
    {"no compress", 3}, {"image only(RLE24)", 32}, {"alpha only(RLE8)", 42}, {"both", 52}};
constexpr CompressionItem kCompressPalette32[] = {{"no compress", 1}, {"SRLE8", 11}};
constexpr CompressionItem kCompressNone[] = {{"no compress", 1}};

/* The compression list of each OutputFormat code; empty for the formats the
   dialog does not offer. */
constexpr std::span<const CompressionItem> kCompressionLists[] = {
    kCompress16,        kCompress16,        kCompress16,       kCompress16,       kCompress565Image,
    kCompressColour,    kCompressPalette32, kCompressPalette32, kCompressPalette32, kCompressRgb888,
    kCompressArgb8888,  kCompressYuv,       kCompressNone,     kCompress16,       kCompress16,
    kCompressRgb666,    kCompressRgb666,    kCompressRgba8888, kCompress888Image, kCompressColour,
    kCompressA8,        {},                 {},
};
static_assert(std::size(kCompressionLists) == kFormatCount, "one compression list per OutputFormat code");

/* The number a code text of the compression table stands for. */
constexpr int32_t codeNumber(const char* text) {
  int32_t number = 0;
  for (; *text != '\0'; ++text) number = number * 10 + (*text - '0');
  return number;
}

/* Each offered format lists only the codes its row accepts. */
constexpr bool compressionListsFitTheRows() {
  for (const FormatRow& format : kFormatRows) {
    const std::span<const CompressionItem> items = kCompressionLists[format.code];
    if (items.empty() != (format.dialogLabel == nullptr)) return false;
    for (const CompressionItem& item : items) {
      bool accepted = false;
      for (int row = 0; row < kCompressionCodeCount; ++row) {
        accepted = accepted || (codeNumber(kCompressionCodes[row].text) == item.code &&
                                ((format.acceptedCodes >> row) & 1u) != 0);
      }
      if (!accepted) return false;
    }
  }
  return true;
}
static_assert(compressionListsFitTheRows());

constexpr const char* kNestItems[] = {"=3", "=4", "=5"};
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
     "Color\xE6\x8C\x87\xE5\xAE\x9A\xE3\x81\xAF" "0x0000\xEF\xBD\x9E" "0xffff\xE3\x81\xA7\xE3\x81\x99\n"
     "\xE5\x86\x8D\xE5\x85\xA5\xE5\x8A\x9B\xE3\x82\x92\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84"},
    {kFormat888C, "0x%06x", 0xFFFFFF,
     "Color\xE6\x8C\x87\xE5\xAE\x9A\xE3\x81\xAF" "0x000000\xEF\xBD\x9E" "0xffffff\xE3\x81\xA7\xE3\x81\x99\n"
     "\xE5\x86\x8D\xE5\x85\xA5\xE5\x8A\x9B\xE3\x82\x92\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84"},
};

const ColourFormat* colourFormatOf(int formatIndex) {
  const FormatRow* format = dialogFormatAt(formatIndex);
  if (format == nullptr) return nullptr;
  for (const ColourFormat& entry : kColourFormats)
    if (entry.format == format->code) return &entry;
  return nullptr;
}

constexpr size_t kColourBoxChars = 9;
constexpr size_t kDirectoryChars = sizeof dialogState.selectedDirectory - 1;

constexpr char kAboutMenuText[] = "About Pixorant(&A)...";
constexpr char kSettingsCaption[] = "Pixorant & RLE TOOL Version 2.2";
/* "コンフィグファイルを初期化しました": the settings file was reset. */
constexpr char kSettingsResetText[] =
    "\xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x95\xE3\x82\xA3\xE3\x82\xB0\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4"
    "\xE3\x83\xAB\xE3\x82\x92\xE5\x88\x9D\xE6\x9C\x9F\xE5\x8C\x96\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F";
/* "変換するディレクトリを設定してください": choose the directory to convert. */
constexpr char kNoDirectoryText[] =
    "\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\x99\xE3\x82\x8B\xE3\x83\x87\xE3\x82\xA3\xE3\x83\xAC\xE3\x82\xAF"
    "\xE3\x83\x88\xE3\x83\xAA\xE3\x82\x92\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F"
    "\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84";
constexpr char kPathTooLongText[] =
    "The chosen folder's path is longer than 255 characters.\nPlease choose a folder with a shorter path.";
constexpr char kErrorCaption[] = "Error";
constexpr char kBlankStatus[] = "                ";

void showMessageBox(QWidget* owner, const char* text, const char* caption, QMessageBox::Icon icon) {
  QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok, owner);
  box.exec();
}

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
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigitValue(p[2]) >= 0) p += 2;
  const char* digits = p;
  unsigned long long number = 0;
  for (; hexDigitValue(*p) >= 0; ++p) {
    number = number * 16 + static_cast<unsigned>(hexDigitValue(*p));
    if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull + 1;
  }
  /* Without digits nothing was read: the whole text remains. */
  const char* rest = p == digits ? text.c_str() : p;
  if (*rest != '\0') return false;
  if (negative && number != 0) return false;
  if (number > maximum) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

char digitElement(int32_t value) { return static_cast<char>('0' + (value & 0xFF)); }

/* A new text shows from its start, as the window system's edit boxes do:
   "0x0000" is wider than its box in the dialog font. */
void setEditText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

std::string bytesOf(const QString& text) { return QFile::encodeName(text).toStdString(); }
QString textOf(const char* bytes) { return QFile::decodeName(QByteArray(bytes)); }

}  // namespace

ConverterDialog::ConverterDialog(BatchRunner runner, DirectoryBrowser browser, QWidget* parent)
    : QDialog(parent), runner_(std::move(runner)), browser_(std::move(browser)),
      controls_(buildDialog(*this, kMainDialogTemplate)),
      formatList_(static_cast<QComboBox*>(controls_.at(kIdFormatList))),
      compressionList_(static_cast<QComboBox*>(controls_.at(kIdCompressionList))),
      nestList_(static_cast<QComboBox*>(controls_.at(kIdNestList))),
      convertStartButton_(static_cast<QPushButton*>(controls_.at(kIdConvertStart))),
      directorySetButton_(static_cast<QPushButton*>(controls_.at(kIdDirectorySet))),
      icon_(programIcon()) {
  auto clicked = [this](int id, void (ConverterDialog::*handler)()) {
    connect(static_cast<QAbstractButton*>(controls_.at(id)), &QAbstractButton::clicked, this, handler);
  };
  auto selected = [this](QComboBox* list, void (ConverterDialog::*handler)()) {
    /* activated: user choices only, as programmatic selection sends no notification */
    connect(list, &QComboBox::activated, this, handler);
  };
  clicked(kIdDirectorySet, &ConverterDialog::OnBnClickedDirectorySet);
  clicked(kIdConvertStart, &ConverterDialog::OnBnClickedConvertStart);
  clicked(kIdAbout, &ConverterDialog::OnBnClickedAbout);
  selected(formatList_, &ConverterDialog::OnCbnSelchangeFormat);
  selected(compressionList_, &ConverterDialog::OnCbnSelchangeCompression);
  clicked(kIdBmp, &ConverterDialog::OnBnClickedBmp);
  clicked(kIdPng, &ConverterDialog::OnBnClickedPng);
  clicked(kIdDitherOff, &ConverterDialog::OnBnClickedDitherOff);
  clicked(kIdDitherOn, &ConverterDialog::OnBnClickedDitherOn);
  selected(nestList_, &ConverterDialog::OnCbnSelchangeNest);
  clicked(kIdBinary, &ConverterDialog::OnBnClickedBinary);
  clicked(kIdEndian, &ConverterDialog::OnBnClickedEndian);
}

int ConverterDialog::exec() {
  if (!initialised_) OnInitDialog();
  return QDialog::exec();
}

QWidget* ConverterDialog::GetDlgItem(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void ConverterDialog::setStatus(const char* text) {
  auto* status = static_cast<QLabel*>(GetDlgItem(kIdStatusLine));
  status->setText(QString::fromUtf8(text));
  /* The run that follows blocks the event loop: paint now. */
  status->repaint();
}

bool ConverterDialog::OnInitDialog() {
  initialised_ = true;

  /* Linux window managers own the window menu, so the About item lives in
     the dialog's context menu. */
  systemMenu_ = new QMenu(this);
  systemMenu_->addAction(QString::fromUtf8(kAboutMenuText), this, [this] { OnSysCommand(IDM_ABOUTBOX); });

  setWindowIcon(icon_);

  QFont captionFont = convertStartButton_->font();
  captionFont.setPixelSize(14);
  captionFont.setWeight(QFont::Bold);
  convertStartButton_->setFont(captionFont);

  dialogSettings.inputKind = 0;
  static_cast<QRadioButton*>(GetDlgItem(kIdBmp))->setChecked(true);
  dialogSettings.dithering = 0;
  static_cast<QRadioButton*>(GetDlgItem(kIdDitherOff))->setChecked(true);
  dialogSettings.endianness = 0;
  static_cast<QPushButton*>(GetDlgItem(kIdEndian))->setText(QStringLiteral("BIG"));

  for (OutputFormat code : kDialogFormatOrder) formatList_->addItem(QString::fromUtf8(formatInfo(code)->dialogLabel));
  formatList_->setCurrentIndex(0);
  OnCbnSelchangeFormat();

  for (const char* item : kNestItems) nestList_->addItem(QString::fromUtf8(item));
  nestList_->setCurrentIndex(0);

  dialogState.colourValue = 0;
  directorySetButton_->setEnabled(true);
  convertStartButton_->setEnabled(false);

  DIRSET dirset;
  if (dirset.loadSettings() == 0) {
    /* A modal box already keeps the dialog from taking input. */
    showMessageBox(this, kSettingsResetText, kSettingsCaption, QMessageBox::Warning);
  }

  int formatIndex = dialogSettings.outputFormatIndex;
  formatList_->setCurrentIndex(formatIndex >= 0 && formatIndex < kDialogFormatCount ? formatIndex : -1);
  OnCbnSelchangeFormat();
  static_cast<QRadioButton*>(GetDlgItem(dialogSettings.inputKind == 0 ? kIdBmp : kIdPng))->setChecked(true);
  static_cast<QRadioButton*>(GetDlgItem(dialogSettings.dithering == 0 ? kIdDitherOff : kIdDitherOn))->setChecked(true);
  uint32_t nestItem = engineState.nestLimit - kFirstNestLimit;
  nestList_->setCurrentIndex(nestItem < std::size(kNestItems) ? static_cast<int>(nestItem) : -1);
  static_cast<QPushButton*>(GetDlgItem(kIdEndian))
      ->setText(dialogSettings.endianness == 0 ? QStringLiteral("BIG") : QStringLiteral("LITTLE"));

  if (std::strcmp(dialogSettings.compressionVisibility, "invisible") == 0)
    for (int id : {kIdCompressionGroup, kIdCompressionList, kIdColourLabel, kIdColourBox}) GetDlgItem(id)->hide();
  if (std::strcmp(dialogSettings.ditheringVisibility, "invisible") == 0)
    for (int id : {kIdDitheringGroup, kIdDitherOff, kIdDitherOn}) GetDlgItem(id)->hide();

  dialogState.binaryOutput = 0;
  return true;
}

void ConverterDialog::OnSysCommand(int commandId) {
  if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.exec();
  }
}

void ConverterDialog::contextMenuEvent(QContextMenuEvent* event) {
  if (systemMenu_ != nullptr) systemMenu_->exec(event->globalPos());
}

void ConverterDialog::keyPressEvent(QKeyEvent* event) {
  /* Enter away from a push button ends the dialog, as Esc and the close box do. */
  bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  bool plain = event->modifiers() == Qt::NoModifier ||
               (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (enter && plain && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ConverterDialog::OnCbnSelchangeFormat() {
  int index = formatList_->currentIndex();
  GetDlgItem(kIdColourLabel)->hide();
  GetDlgItem(kIdColourBox)->hide();
  const FormatRow* format = dialogFormatAt(index);
  if (format == nullptr) return;
  dialogSettings.outputFormatIndex = index;
  compressionList_->clear();
  for (const CompressionItem& item : kCompressionLists[format->code]) compressionList_->addItem(QString::fromUtf8(item.text));
  compressionList_->setCurrentIndex(0);
  OnCbnSelchangeCompression();
  if (const ColourFormat* colour = colourFormatOf(index)) {
    GetDlgItem(kIdColourLabel)->show();
    GetDlgItem(kIdColourBox)->show();
    char text[16];
    std::snprintf(text, sizeof text, colour->display, dialogState.colourValue);
    setEditText(static_cast<QLineEdit*>(GetDlgItem(kIdColourBox)), QString::fromLatin1(text));
  }
}

void ConverterDialog::OnCbnSelchangeCompression() {
  const FormatRow* format = dialogFormatAt(dialogSettings.outputFormatIndex);
  int item = compressionList_->currentIndex();
  if (format == nullptr) return;
  std::span<const CompressionItem> items = kCompressionLists[format->code];
  if (item >= 0 && static_cast<size_t>(item) < items.size()) dialogState.compressionCode = items[item].code;
}

void ConverterDialog::OnCbnSelchangeNest() {
  int item = nestList_->currentIndex();
  if (item >= 0 && static_cast<size_t>(item) < std::size(kNestItems))
    engineState.nestLimit = kFirstNestLimit + static_cast<uint32_t>(item);
}

void ConverterDialog::OnBnClickedBmp() {
  dialogSettings.inputKind = 0;
  static_cast<QRadioButton*>(GetDlgItem(kIdBmp))->setChecked(true);
}

void ConverterDialog::OnBnClickedPng() {
  dialogSettings.inputKind = 1;
  static_cast<QRadioButton*>(GetDlgItem(kIdPng))->setChecked(true);
}

void ConverterDialog::OnBnClickedDitherOff() {
  dialogSettings.dithering = 0;
  static_cast<QRadioButton*>(GetDlgItem(kIdDitherOff))->setChecked(true);
}

void ConverterDialog::OnBnClickedDitherOn() {
  dialogSettings.dithering = 1;
  static_cast<QRadioButton*>(GetDlgItem(kIdDitherOn))->setChecked(true);
}

void ConverterDialog::OnBnClickedBinary() {
  dialogState.binaryOutput = dialogState.binaryOutput == 0 ? 1 : 0;
  static_cast<QPushButton*>(GetDlgItem(kIdBinary))
      ->setText(dialogState.binaryOutput != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void ConverterDialog::OnBnClickedEndian() {
  dialogSettings.endianness = dialogSettings.endianness == 0 ? 1 : 0;
  static_cast<QPushButton*>(GetDlgItem(kIdEndian))
      ->setText(dialogSettings.endianness != 0 ? QStringLiteral("LITTLE") : QStringLiteral("BIG"));
}

void ConverterDialog::OnBnClickedAbout() {
  /* Modal: the dialog takes no input until the box closes. */
  CAboutDlg about(this);
  about.exec();
}

void ConverterDialog::OnBnClickedDirectorySet() {
  std::memset(dialogState.selectedDirectory, 0, sizeof dialogState.selectedDirectory);
  browseForDirectory();
  if (dialogState.selectedDirectory[0] == '\0') return;
  GetDlgItem(kIdDirectoryBox)->setEnabled(true);
  convertStartButton_->setEnabled(true);
  setStatus(kBlankStatus);
  setEditText(static_cast<QLineEdit*>(GetDlgItem(kIdDirectoryBox)), textOf(dialogState.selectedDirectory));
}

void ConverterDialog::browseForDirectory() {
  auto* directoryBox = static_cast<QLineEdit*>(GetDlgItem(kIdDirectoryBox));
  std::string initial = bytesOf(directoryBox->text()).substr(0, kDirectoryChars);
  std::string chosen = browser_(this, initial);
  if (chosen.size() > kDirectoryChars) {
    showMessageBox(this, kPathTooLongText, kErrorCaption, QMessageBox::Warning);
    chosen.clear();
  }
  std::memset(dialogState.selectedDirectory, 0, sizeof dialogState.selectedDirectory);
  std::memcpy(dialogState.selectedDirectory, chosen.data(), chosen.size());
  setEditText(directoryBox, textOf(dialogState.selectedDirectory));
}

void ConverterDialog::OnBnClickedConvertStart() {
  CBusyGuard busyGuard;
  DIRSET dirset;
  dirset.saveSettings();

  if (const ColourFormat* colour = colourFormatOf(dialogSettings.outputFormatIndex)) {
    std::string typed = bytesOf(static_cast<QLineEdit*>(GetDlgItem(kIdColourBox))->text()).substr(0, kColourBoxChars);
    uint32_t value = 0;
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
  for (size_t i = 0; i < elements.size(); ++i) vector[i] = elements[i].data();

  if (!static_cast<QLineEdit*>(GetDlgItem(kIdDirectoryBox))->text().isEmpty()) {
    const int result = runner_(static_cast<int>(vector.size()), vector.data());
    busyGuard.end();
    if (result == 0) {
      setStatus("Convertion is completed.");
      return;
    }
    char failed[48];
    std::snprintf(failed, sizeof failed, "Conversion failed (result %d).", result);
    setStatus(failed);
    return;
  }
  setStatus("Canceled.");
  convertStartButton_->setEnabled(false);
  busyGuard.end();
  showMessageBox(this, "A Directory was not set.", kErrorCaption, QMessageBox::Critical);
}
