/* Prints the plain name of every output format, one a line, in table order:
   the list the bash completion must offer for --format. */
#include <cstdio>

#include "format_table.h"

int main() {
  for (const FormatRow& row : kFormatRows) std::puts(row.name);
  return 0;
}
