/* ConverterApp's dialog mode. */
#include "converter_app.h"

#include "dialog_templates.h"
#include "program_icon.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Starts the Qt side of the program after checking that it can run. runDialogMode first asks
// displayAvailable whether a platform named in the environment can work, then creates the
// QApplication with startupMessageHandler installed, so that Qt's messages gather in heldMessages
// until the start has succeeded. After that it replays them, sets font and icon, and opens the
// dialog with a runner wrapped by inCLocale.
constexpr char kSubstituteFont[] = "IPAPGothic";

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool platformUsable(std::string_view platform) {
  // Options after a colon are cut off, so "xcb:name=value" is tested as "xcb"; without a colon
  // find gives npos and substr keeps the whole text.
  std::string_view name = platform.substr(0, platform.find(':'));
  if (name == "xcb") return isSet("DISPLAY");
  if (name.starts_with("wayland")) return isSet("WAYLAND_DISPLAY");
  return !name.empty();
}

/* Messages of the platform start-up, held back so that a failed start prints
   one line and a good one prints what Qt had to say. */
QtMessageHandler previousHandler = nullptr;
std::vector<std::pair<QtMsgType, std::string>> heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    heldMessages.emplace_back(type, message.toStdString());
    return;
  }
  // The first held message is preferred to the fatal one as the cause, and only its first line is
  // printed.
  std::string cause = heldMessages.empty() ? message.toStdString() : heldMessages.front().second;
  cause = cause.substr(0, cause.find('\n'));
  std::fprintf(stderr, "pixorant: cannot open the dialog, no usable display (%s); "
                       "convert from the command line with pixorant convert (pixorant --help)\n", cause.c_str());
  // _exit runs no exit handlers and flushes no stdio buffers, hence the flush by hand.
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

bool displayAvailable() {
  const char* platforms = std::getenv("QT_QPA_PLATFORM");
  if (platforms == nullptr || platforms[0] == '\0') return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
  std::string_view list(platforms);
  // "wayland;xcb" is tested as "wayland", then "xcb". After a final ';' start equals the size,
  // which substr still allows, and the empty name counts as unusable.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    if (platformUsable(list.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

BatchRunner inCLocale(BatchRunner runner) {
  return [runner = std::move(runner)](int count, char** vector) {
    // Copied into a string because a later setlocale call may overwrite the text this one
    // returned.
    const std::string userLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    BatchOutcome outcome = runner(count, vector);
    std::setlocale(LC_ALL, userLocale.c_str());
    return outcome;
  };
}

void prepareDialogLook() {
  QFont::insertSubstitution(QString::fromUtf8(kDialogFontFace), QString::fromLatin1(kSubstituteFont));
  QApplication::setFont(QFont(QString::fromUtf8(kDialogFontFace), kDialogFontPoints));
  QApplication::setWindowIcon(programIcon());
}

int runDialogMode(int& argc, char** argv, BatchRunner runner) {
  if (!displayAvailable()) {
    std::fprintf(stderr,
                 "pixorant: no display for the dialog (DISPLAY and WAYLAND_DISPLAY are unset); "
                 "convert from the command line with pixorant convert (pixorant --help)\n");
    return 1;
  }
  previousHandler = qInstallMessageHandler(startupMessageHandler);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);
  for (const auto& [type, text] : heldMessages)
    previousHandler(type, QMessageLogContext(), QString::fromStdString(text));
  heldMessages.clear();

  prepareDialogLook();
  ConverterDialog dialog(inCLocale(std::move(runner)));
  dialog.exec();
  return 0;
}
