/* `pixorant convert [OPTIONS] INPUT...`: the command-line front end for
   build scripts. Lists every input first, converts the files on --jobs
   threads (each file on its own, outputs written through temporary files
   and renamed into place), keeps going past a failed file and ends with one
   summary line. Prints on stderr: each failed or skipped file in input
   order with its path and cause, the progress bar (on a terminal, or with
   --progress always) and the summary; on stdout: --help, --version and the
   --dry-run listing. Returns the exit status: 0 every file converted, 1 a
   file failed, 2 a usage error. */
#pragma once

/* argv[0] is "convert". */
int runConvertCommand(int argc, char** argv);
