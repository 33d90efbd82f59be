/* The first argument that picks pixorant's modern interface: "convert" (the
   command for build scripts, convert_command.h), "lvgl" (LVGL's image
   converter's command line, lvgl_command.h), or "--help", "-h" and
   "--version", which print the program's own help or version on stdout and
   return 0. Every other first argument belongs to the batch command, and no
   arguments to the dialog; the program entry (gui/main.cpp) runs those. */
#pragma once

/* first is one of the modern interface's first arguments. */
bool selectsModernInterface(const char* first);

/* argv[0] is such a first argument; returns the exit status. */
int runModernInterface(int argc, char** argv);
