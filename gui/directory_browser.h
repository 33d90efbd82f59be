/* Choosing the directory to convert: a function from the owner window and the
   initial path to the chosen path, as bytes; an empty path means cancelled.
   The dialog takes it as a parameter so that tests can stand in for the user. */
#pragma once

#include <functional>
#include <string>

class QWidget;

using DirectoryBrowser = std::function<std::string(QWidget* owner, const std::string& initialPath)>;

/* Qt's own (non-native) directory dialog titled "Convert Folder", directories only. */
std::string browseWithQtDialog(QWidget* owner, const std::string& initialPath);
