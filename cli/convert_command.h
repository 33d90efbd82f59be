/* `pixorant convert [OPTIONS] INPUT...`: the command-line front end for
   build scripts. Lists every input first, converts the files on --jobs
   threads (each file on its own, outputs written through temporary files
   and renamed into place), keeps going past a failed file and ends with one
   summary line. Prints on stderr: each failed or skipped file in input
   order with its path and cause, the progress bar (on a terminal, or with
   --progress always) and the summary; on stdout: --help, --version and the
   --dry-run listing. Every array output is verified before its file counts
   as done (unless --no-verify); --preview, --report, --manifest and
   --budget add previews, the report page, the manifest and size limits.
   Returns the exit status: 0 every file converted, 1 a file failed (or the
   manifest or report could not be written), 2 a usage error, 3 every file
   converted but a budget limit exceeded. */
#pragma once

/* argv[0] is "convert". */
int runConvertCommand(int argc, char** argv);
