/* `pixorant lvgl [OPTIONS] INPUT...`: LVGL's image converter
   (scripts/LVGLImage.py) as a command of its own, which a project switches
   to by changing the command's name: its options (lvgl_options.h), its
   outputs and their names, its bytes (lvgl_file.h). Lists every input
   first, converts the files on --jobs threads (each on its own, written
   through temporary files renamed into place, and read back) and keeps
   going past a failed file. Prints on stdout "done N files" once every file
   converted, as the converter does; on stderr each failed file in input
   order with its path and cause, the converter's warning of a palette its
   table pads, with -v the converter's information lines, and when a file
   failed how many did. Returns the exit status: 0 every file converted, 1
   a file failed (or a refusal the converter makes as it runs), 2 a usage
   error. */
#pragma once

/* argv[0] is "lvgl". */
int runLvglCommand(int argc, char** argv);
