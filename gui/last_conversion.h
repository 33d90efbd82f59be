/* The dialog's record of its last run and the preview of the last image that
   run converted. Plain C++ (no Qt): the conversion core decodes and converts
   the image again with the run's choices, verify/ turns the planes into what
   the display shows and measures its error; nothing is written.

   The batch walk prints "<file> is done" for each file it converts and
   reports no more, so the record lists, before the run starts, the inputs
   the walk will visit in the walk's own order (engine/walk.h: depth first,
   each directory's entries by name ignoring letter case, ties by bytes,
   subdirectories down to the nest limit, files whose first dot starts the
   input kind's extension, symbolic links only to regular files). Listing
   first keeps out the files the run itself creates beside its inputs. The
   last image converted is then the last input the core converts: after a
   successful run (result 0) the walk converted every input, so it is exactly
   the last "is done"; after a failed run the walk may have stopped before it. */
#pragma once

#include "convert.h"
#include "preview.h"

#include <cstdint>
#include <string>
#include <vector>

/* The choices of one run, as the dialog handed them to the batch entry. */
struct RunChoices {
  std::string inputRoot;       /* the directory walked (a file stands for itself) */
  int32_t inputKind = 0;       /* 0 BMP, 1 PNG, 2 JPEG; any other value: no inputs */
  uint32_t nestLimit = 0;      /* subdirectory levels walked below the root */
  core::ConvertOptions options;
  int32_t compressionCode = 0; /* its flags select what flagged runs leave out */
  uint32_t colour = 0;         /* the record's colour: RGB565 for "-8", 0xRRGGBB for "-888_C" */
};

struct LastRun {
  RunChoices choices;
  std::vector<std::string> inputs; /* in the walk's order */
};

/* Lists the inputs now; call it before the run. */
LastRun recordRun(RunChoices choices);

/* The image as the window shows it. */
struct ImagePreview {
  std::string path;
  int32_t format = 0;
  RgbaImage source;   /* the decoded input, as it is */
  RgbaImage display;  /* the converted data as the display shows it */
  /* display against source; for the alpha-only formats against the source's
     coverage drawn alike (black over white). */
  PreviewError error = {};
};

/* The last input of the run that the core converts, previewed. false with
   a cause when there is none: no input, or none converts (the cause of the
   last input then). */
bool previewLastImage(const LastRun& run, ImagePreview& preview, std::string& cause);
