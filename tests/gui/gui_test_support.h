/* Helpers of the dialog tests: a private working directory per test (the
   settings file lives in the current directory), a reset of the process-wide
   dialog values, and an answerer that records and closes each modal window
   the code under test opens. */
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

class QWidget;

/* Enters a fresh temporary directory; returns to the old one when destroyed.
   XDG_RUNTIME_DIR points into it too, so busy locks stay private to the test. */
class TestDirectory {
public:
  TestDirectory();
  ~TestDirectory();
  std::string path() const;
  std::string filePath(const char* name) const;

private:
  QTemporaryDir dir_;
  QString previous_;
  QByteArray previousRuntime_;
  bool hadRuntime_;
};

/* The dialog front end's process-wide values back to their start. */
void resetDialogProcessState();

/* Fonts and icon as the program sets them. */
void prepareTestApplication();

/* The twelve lines of a fresh settings file. */
extern const char kDefaultSettingsBytes[];

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& bytes);

struct SeenWindow {
  QString className;
  QString title;
  QString text;                 /* a message box's text */
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = nullptr;
  QStringList labels;           /* texts of the window's labels */
};

/* Polls for modal windows while it lives; each one found is recorded and
   closed with its OK button. */
class ModalAnswerer {
public:
  ModalAnswerer();
  const QList<SeenWindow>& seen() const { return seen_; }

private:
  void poll();
  QTimer timer_;
  QList<SeenWindow> seen_;
};
