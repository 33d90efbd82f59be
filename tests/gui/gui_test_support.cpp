/* Helpers of the dialog tests. */
#include "gui_test_support.h"

#include "converter_app.h"
#include "converter_dialog.h"
#include "settings_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

// Gives the dialog tests a private place to run and a way past modal windows. A TestDirectory
// moves the whole process into a temporary directory, so relative names such as the settings
// file's resolve there, and its destructor moves back. A ModalAnswerer polls from a timer, which
// also fires inside the nested event loop of a modal window, so a test call blocked in that loop
// can return. Both act on process-wide state.
const char kDefaultSettingsBytes[] =
    ";----------------------------------------------\r\n"
    "; Pixorant \"Para_config.dat\"\r\n"
    ";----------------------------------------------\r\n"
    "\r\n"
    "[DIR NAME1] = c:\\\r\n"
    "[DIR OUTFILE] = 0\r\n"
    "[DIR INFILE] = 0\r\n"
    "[DIR DITHER] = 0\r\n"
    "[DIR NEST] = 3\r\n"
    "[DIR ENDIANNESS] = 0\r\n"
    "[Compression] = invisible\r\n"
    "[Dithering] = visible\r\n";

TestDirectory::TestDirectory()
    : previous_(QDir::currentPath()), previousRuntime_(qgetenv("XDG_RUNTIME_DIR")),
      hadRuntime_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
  QVERIFY2(dir_.isValid(), "cannot make a temporary directory");
  QDir::setCurrent(dir_.path());
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
}

TestDirectory::~TestDirectory() {
  // Leaves the directory first: dir_ is destroyed, and its directory removed, only after this body
  // has run.
  QDir::setCurrent(previous_);
  // qgetenv gives an empty value for an unset variable as well as for an empty one, so the flag
  // decides between restoring and unsetting.
  if (hadRuntime_)
    qputenv("XDG_RUNTIME_DIR", previousRuntime_);
  else
    qunsetenv("XDG_RUNTIME_DIR");
}

std::string TestDirectory::path() const { return QFile::encodeName(dir_.path()).toStdString(); }

std::string TestDirectory::filePath(const char* name) const { return path() + "/" + name; }

void resetDialogProcessState() {
  dialogSettings = {};
  dialogState = {};
}

void prepareTestApplication() { prepareDialogLook(); }

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

ModalAnswerer::ModalAnswerer() {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  timer_.start();
}

void ModalAnswerer::poll() {
  auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (window == nullptr || !window->isVisible()) return;
  SeenWindow seen;
  seen.className = QString::fromLatin1(window->metaObject()->className());
  seen.title = window->windowTitle();
  seen.parent = window->parentWidget();
  for (QLabel* label : window->findChildren<QLabel*>())
    if (!label->text().isEmpty()) seen.labels << label->text();
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    seen.text = box->text();
    seen.icon = box->icon();
    seen_.append(seen);
    // The record is appended before the click, because the click can end the modal loop and let
    // the waiting test read seen().
    box->button(QMessageBox::Ok)->click();
    return;
  }
  seen_.append(seen);
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("OK")) {
      button->click();
      return;
    }
  window->reject();
}
