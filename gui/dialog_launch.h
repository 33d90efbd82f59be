/* pixorant's dialog mode: the dialog is a program of its own,
   pixorant-dialog, the only one that links Qt, so that the command-line
   modes never load it. It lives at a path relative to pixorant's directory
   fixed when the build is configured (the install layout, which the build
   tree mirrors). Plain C++, no Qt. */
#pragma once

/* Replaces the process with pixorant-dialog, handing it programName as its
   argv[0] ("pixorant" when null) and no other argument: the pid, standard
   streams, current directory and environment stay, and the dialog program's
   exit status becomes the program's. Returns only when it cannot be started:
   1, after one line on stderr naming the path and the cause. */
int startDialogProgram(const char* programName);
