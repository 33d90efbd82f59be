/* ConverterDialog: the main window of dialog mode. Its controls pick the
   format, compression, input kind, dithering, nesting depth, byte order,
   Binary output and colour; "Convert Start" saves the settings file, builds
   the nine-element argument vector of the batch entry and calls the runner
   synchronously (the dialog does not respond meanwhile); the status line then
   tells success from a failed run and its result. Once a run has been
   started, the context menu's Preview item opens a PreviewWindow of the
   last image it converted, the runner's lastDone (last_conversion.h). The
   runner and the folder browser are parameters so that tests can replace
   them. */
#pragma once

#include "directory_browser.h"
#include "last_conversion.h"
#include "preview_window.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

/* Process-wide values of the dialog front end, zero at start, never saved. */
struct DialogState {
  int32_t compressionCode;        /* vector element 4 */
  uint32_t colourValue;           /* element 6, set when "Convert Start" accepts the colour box */
  uint16_t binaryOutput;          /* element 3 */
  char selectedDirectory[256];    /* element 2; at most 255 bytes */
};

extern DialogState dialogState;

/* What one run of the batch entry tells the dialog. */
struct BatchOutcome {
  int result = 0;       /* runBatch's result code */
  std::string lastDone; /* the session's lastDone after the run: its last "<file> is done" */
};

/* The batch entry the dialog runs: runBatch with the program's BatchSession. */
using BatchRunner = std::function<BatchOutcome(int count, char** vector)>;

class ConverterDialog : public QDialog {
  Q_OBJECT

public:
  explicit ConverterDialog(BatchRunner runner, DirectoryBrowser browser = browseWithQtDialog,
                           QWidget* parent = nullptr);

  /* Runs initialise() before the first showing. */
  int exec() override;
  /* Fills the lists, loads the settings file (a reset shows a box) and sets
     the controls from it; a test calls it in place of exec(). */
  void initialise();

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private slots:
  void chooseDirectory();
  void startConversion();
  void showAbout();
  void showPreview();
  void chooseFormat();
  void chooseCompression();
  void setDitheringOff();
  void setDitheringOn();
  void chooseNestLimit();
  void toggleBinaryOutput();
  void toggleByteOrder();

private:
  void createControls();
  void chooseInput(size_t button);
  void browseForDirectory();
  void setStatus(const char* text);

  BatchRunner runner_;
  DirectoryBrowser browser_;
  QPushButton* directorySetButton_ = nullptr;
  QPushButton* convertStartButton_ = nullptr;
  QLabel* statusLine_ = nullptr;
  QPushButton* aboutButton_ = nullptr;
  QLineEdit* directoryBox_ = nullptr;
  QComboBox* formatList_ = nullptr;
  QGroupBox* compressionGroup_ = nullptr;
  QComboBox* compressionList_ = nullptr;
  QLineEdit* colourBox_ = nullptr;
  QLabel* colourLabel_ = nullptr;
  std::vector<QRadioButton*> inputButtons_;  /* one per input kind the dialog offers, in table order */
  QRadioButton* ditherOffButton_ = nullptr;
  QRadioButton* ditherOnButton_ = nullptr;
  QGroupBox* ditheringGroup_ = nullptr;
  QComboBox* nestList_ = nullptr;
  QPushButton* binaryButton_ = nullptr;
  QPushButton* byteOrderButton_ = nullptr;
  QMenu* contextMenu_ = nullptr;   /* the About and Preview items */
  QAction* previewAction_ = nullptr;  /* enabled once a run has been started */
  std::optional<LastRun> lastRun_;
  QPointer<PreviewWindow> previewWindow_;
  bool initialised_ = false;
};
