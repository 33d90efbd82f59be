/* The list file of compression ratios. */
#include "list_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <locale.h>

#include "batch_text.h"
#include "run_entry.h"
#include "output_file.h"

namespace {

constexpr char kListFileName[] = "rle_compress.lst";

}  // namespace

int appendListLine(ConversionJob& job, float compressionRatio, const char* outputDirectory) {
  char path[520];
  int n = std::snprintf(path, sizeof path, "%s/%s", outputDirectory, kListFileName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
    printMessage(kMsgCannotCreateListFile);
    printCause(outputDirectory, "the list file path is longer than 519 bytes");
    return kMsgCannotCreateListFile;
  }
  /* The first list of a run starts empty; later lines extend what is there.
     The whole list is written anew and renamed into place, so a reader never
     sees half a line, and a link at the list's name is replaced, not read. */
  std::string list;
  if (job.ledger.listFileStarted) {
    const Result read = readExistingFile(path, list);
    if (!read.ok()) {
      printMessage(kMsgCannotCreateListFile);
      printCause(path, read.cause.c_str());
      return kMsgCannotCreateListFile;
    }
  }

  /* The ratio is printed with the C locale's decimal point whatever the
     process locale (the dialog front end sets the user's). */
  char ratio[64];
  locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = cLocale != static_cast<locale_t>(0) ? uselocale(cLocale) : nullptr;
  std::snprintf(ratio, sizeof ratio, ",%.1f%%\n", static_cast<double>(compressionRatio));
  if (previous != nullptr) uselocale(previous);
  if (cLocale != static_cast<locale_t>(0)) freelocale(cLocale);

  list += job.position.fileName != nullptr ? job.position.fileName : "";
  list += ratio;
  OutputFile file;
  const Result opened = file.open(path);
  if (!opened.ok()) {
    printMessage(kMsgCannotCreateListFile);
    printCause(path, opened.cause.c_str());
    return kMsgCannotCreateListFile;
  }
  job.ledger.listFileStarted = true;
  if (std::fwrite(list.data(), 1, list.size(), file.stream()) != list.size()) {
    printCause(path, std::strerror(errno));
    return kResultFileError;
  }
  const Result committed = file.commit();
  if (!committed.ok()) printCause(path, committed.cause.c_str());
  return committed.code;
}
