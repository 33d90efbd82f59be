/* ConverterDialog: the main window of dialog mode. Its controls pick the
   format, compression, input kind, dithering, nesting depth, byte order,
   Binary output and colour; "Convert Start" saves the settings file, builds
   the nine-element argument vector of the batch entry and calls the runner
   synchronously (the dialog does not respond meanwhile); the status line then
   tells success from a failed run and its result. The runner and the
   folder browser are parameters so that tests can replace them. */
#pragma once

#include "directory_browser.h"

#include <QDialog>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <unordered_map>

class QComboBox;
class QMenu;
class QPushButton;

/* Process-wide values of the dialog front end, zero at start, never saved. */
struct DialogState {
  int32_t compressionCode;        /* vector element 4 */
  uint32_t colourValue;           /* element 6, set when "Convert Start" accepts the colour box */
  uint16_t binaryOutput;          /* element 3 */
  char selectedDirectory[256];    /* element 2; at most 255 bytes */
};

extern DialogState dialogState;

/* The batch entry the dialog runs: runBatch in the program. */
using BatchRunner = std::function<int(int count, char** vector)>;

inline constexpr int IDM_ABOUTBOX = 16;

class ConverterDialog : public QDialog {
  Q_OBJECT

public:
  explicit ConverterDialog(BatchRunner runner, DirectoryBrowser browser = browseWithQtDialog,
                           QWidget* parent = nullptr);

  /* Runs OnInitDialog before the first showing, as the window system does. */
  int exec() override;
  bool OnInitDialog();

  QWidget* GetDlgItem(int id) const;
  void OnSysCommand(int commandId);

  void OnBnClickedDirectorySet();
  void OnBnClickedConvertStart();
  void OnBnClickedAbout();
  void OnCbnSelchangeFormat();
  void OnCbnSelchangeCompression();
  void OnBnClickedBmp();
  void OnBnClickedPng();
  void OnBnClickedDitherOff();
  void OnBnClickedDitherOn();
  void OnCbnSelchangeNest();
  void OnBnClickedBinary();
  void OnBnClickedEndian();

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void browseForDirectory();
  void setStatus(const char* text);

  BatchRunner runner_;
  DirectoryBrowser browser_;
  std::unordered_map<int, QWidget*> controls_;
  QComboBox* formatList_;
  QComboBox* compressionList_;
  QComboBox* nestList_;
  QPushButton* convertStartButton_;
  QPushButton* directorySetButton_;
  QIcon icon_;
  QMenu* systemMenu_ = nullptr;   /* the About item, offered as the context menu */
  bool initialised_ = false;
};
