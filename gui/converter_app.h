/* Dialog mode, the body of pixorant-dialog: checks that a display exists,
   creates the QApplication, sets the dialogs' look and shows ConverterDialog
   modally. The command-line modes live in pixorant, which links no Qt. */
#pragma once

#include "converter_dialog.h"

/* True when the Qt platform chosen by QT_QPA_PLATFORM (or the default one)
   has what it needs: DISPLAY for xcb, WAYLAND_DISPLAY for wayland; platforms
   without a display server (offscreen, vnc, ...) always. */
bool displayAvailable();

/* The dialogs' font "ＭＳ Ｐゴシック" 9 pt, substituted by IPAPGothic so that
   the layout does not depend on a machine's fonts, as the application font;
   the program icon as the windows' icon. Call once the QApplication exists,
   before any widget. */
void prepareDialogLook();

/* runner made to run in the C locale, as batch mode does (numbers, byte
   handling), while Qt keeps the user's locale around it. */
BatchRunner inCLocale(BatchRunner runner);

/* Exit code 0 once the dialog closes; 1, after one line on stderr, when no
   display can be opened. */
int runDialogMode(int& argc, char** argv, BatchRunner runner);
