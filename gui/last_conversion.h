/* The dialog's record of its last run and the preview of the last image
   that run converted. Plain C++ (no Qt): the conversion core decodes and
   converts the image again with the run's choices, verify/ turns the planes
   into what the display shows and measures its error; nothing is written.
   Which image that is, the batch run itself tells: the input path of its
   last "<file> is done" (BatchSession::lastDone), so a run that stopped
   early previews the last file it finished, never one it did not reach. */
#pragma once

#include "convert.h"
#include "preview.h"

#include <cstdint>
#include <string>

/* The choices of one run, as the dialog handed them to the batch entry. */
struct RunChoices {
  int32_t inputKind = 0;       /* the INPUT_KIND code: a batchKind of kInputFormats */
  core::ConvertOptions options;
  int32_t compressionCode = 0; /* its flags select what flagged runs leave out */
  uint32_t colour = 0;         /* the record's colour: RGB565 for "-8", 0xRRGGBB for "-888_C" */
};

struct LastRun {
  RunChoices choices;
  std::string lastDone; /* the input of the run's last "<file> is done"; empty when none */
};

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

/* The run's last finished input, previewed. Fails (1, about no file) when
   the run finished none ("the run converted no image"), or about that file
   with its code when it no longer converts, the cause in the dialog's words
   led by "<path>: ". */
Result previewLastImage(const LastRun& run, ImagePreview& preview);
