/* The folder browser behind "Directory Set". */
#include "directory_browser.h"

#include <QFile>
#include <QFileDialog>

// Runs Qt's own folder dialog and passes paths through as file-name bytes; cancelling yields a
// null QString, which encodes to an empty string.
std::string browseWithQtDialog(QWidget* owner, const std::string& initialPath) {
  QString chosen = QFileDialog::getExistingDirectory(
      owner, QStringLiteral("Convert Folder"), QFile::decodeName(QByteArray::fromStdString(initialPath)),
      QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  return QFile::encodeName(chosen).toStdString();
}
