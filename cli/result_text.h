/* What each result code (imageio/messages.h) means to a user of
   `pixorant convert`: the cause of a file's failure in words, what is wrong
   and, where the user can change it, what to do. The texts stand where the
   core returned a code without telling a cause, and for the codes its
   notices carry. One row per code in one table; tests/cli/
   convert_names_test.cpp checks that every code of messages.h has a row. */
#pragma once

namespace cli {

/* The text of a result code other than 0; null for a code messages.h does
   not define. */
const char* resultText(int code);

}  // namespace cli
