/* The argument checks of a batch run, in the order users see their refusals. */
#include "run_arguments.h"

#include <cstring>
#include <string>

#include "batch_text.h"
#include "run_entry.h"
#include "catalogue.h"
#include "command_line.h"

namespace {

constexpr int kPositionalCount = 9; /* program name and eight arguments */
constexpr size_t kCompressionCapacity = 11; /* ten characters */
constexpr size_t kInputRootCapacity = 260;  /* 259 characters */

constexpr const char* kOutputKinds[] = {"0", "1", "2"};

/* The row whose INPUT_KIND code the argument spells exactly ("1", not "01"
   or " 1"), or null. */
const InputFormat* batchInputOf(const char* argument) {
  for (const InputFormat& row : kInputFormats) {
    if (row.batchKind != kNoBatchKind && std::to_string(row.batchKind) == argument) return &row;
  }
  return nullptr;
}

/* "0 BMP, 1 PNG, 2 JPEG" */
std::string batchInputKinds() {
  std::string text;
  for (const InputFormat& row : kInputFormats) {
    if (row.batchKind == kNoBatchKind) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(row.batchKind) + " " + row.name;
  }
  return text;
}

// The reason goes out through printText, whereas the refusals that call reportCause explain
// themselves on stderr.
int refuse(const char* reason) {
  printText(BatchText::kError, reason);
  return kResultRefused;
}

/* Stores the default, then the switch's value when given; 1045 (absent or
   without a value) keeps the default and is no failure. */
int readTextSwitch(const char* name, char* buffer, size_t capacity, const char* fallback) {
  copyBounded(buffer, capacity, fallback);
  const int result = findTextSwitch(name, false, buffer, capacity);
  return result == kResultNotFound ? kResultOk : result;
}

int readIntSwitch(const char* name, int32_t& value, int32_t fallback) {
  value = fallback;
  const int result = findIntSwitch(name, false, value);
  return result == kResultNotFound ? kResultOk : result;
}

/* The switches' texts are read into buffers of these sizes (a longer value
   is refused with 1041) and turned into the job's options. */
int readSwitches(RunOptions& options) {
  char premultipliedAlpha[16];
  char headerType[32];
  char bitFieldEndian[8];
  int result = readTextSwitch("PremultipliedAlpha", premultipliedAlpha, sizeof premultipliedAlpha, "no");
  if (result == kResultOk) {
    result = readTextSwitch("HeaderType", headerType, sizeof headerType, "GraphicsImageClass");
  }
  if (result == kResultOk) result = readIntSwitch("StrideAlign", options.geometry.strideAlign, 1);
  if (result == kResultOk && options.geometry.strideAlign < 1) {
    printText(BatchText::kStrideBelowOne, options.geometry.strideAlign);
    return kResultRefused;
  }
  if (result == kResultOk) {
    result = readTextSwitch("BitFieldEndian", bitFieldEndian, sizeof bitFieldEndian, "Big");
    if (result == kResultOk) lowerCaseInPlace(bitFieldEndian);
  }
  if (result == kResultOk) result = readIntSwitch("Width", options.geometry.forcedWidth, 0);
  if (result != kResultOk) return result;
  options.premultiply = std::strcmp(premultipliedAlpha, "yes") == 0;
  options.premultipliedAttribute = std::strcmp(premultipliedAlpha, "no") != 0;
  options.longRecord = std::strcmp(headerType, "T_IMAGE_INF") == 0;
  options.littleBitOrder = std::strcmp(bitFieldEndian, "little") == 0;
  return kResultOk;
}

/* The code must be a row of the table; output kinds 0 and 2 also need a
   pairing the writers complete (the converted bitmap ignores the code). */
int readCompression(RunOptions& options, const char* text, const char* option) {
  options.compression = findCompressionCode(text);
  if (options.compression == nullptr) {
    printText(BatchText::kCompressionUnknown, text);
    return kResultRefused;
  }
  if (options.outputKind != 1 && !isPairingAccepted(options.geometry.format, *options.compression)) {
    printText(BatchText::kCompressionNotForFormat, text, option);
    return kResultRefused;
  }
  return kResultOk;
}

}  // namespace

int readRunArguments(int count, char** vector, uint32_t& runColour, RunOptions& options) {
  printText(BatchText::kBanner);
  if (count < kPositionalCount) {
    printText(BatchText::kUsage, count > 0 ? vector[0] : "");
    return kResultRefused;
  }

  options.outputKind = -1;
  for (int kind = 0; kind < 3; ++kind) {
    if (std::strcmp(vector[3], kOutputKinds[kind]) == 0) options.outputKind = kind;
  }
  if (options.outputKind < 0) {
    printCause(vector[3], "unknown output kind (0 C source, 1 converted bitmap, 2 raw data)");
    return kResultRefused;
  }

  char compression[kCompressionCapacity];
  if (copyBounded(compression, kCompressionCapacity, vector[4]) != kResultOk) {
    return refuse("compression argument is longer than 10 characters");
  }
  const char* normalised = normaliseCompression(compression, vector[1]);
  if (normalised != compression) copyBounded(compression, kCompressionCapacity, normalised);

  options.geometry.format = findFormatOption(vector[1]);
  if (options.geometry.format < 0) {
    printMessage(kMsgIllegalFormatOption);
    return kResultRefused;
  }
  const uint32_t colour = static_cast<uint32_t>(parseDecimal32(vector[6]));
  if (options.geometry.format == kFormat8) runColour = colour & 0xFFFFu;
  if (options.geometry.format == kFormat888C) runColour = colour;
  if (const int result = readCompression(options, compression, vector[1]); result != kResultOk) return result;

  options.input = batchInputOf(vector[5]);
  if (options.input == nullptr) {
    printCause(vector[5], ("unknown input kind (" + batchInputKinds() + ")").c_str());
    return kResultRefused;
  }

  options.dithering = std::strcmp(vector[7], "0") != 0;

  if (const int result = readSwitches(options); result != kResultOk) return result;

  if (std::strlen(vector[2]) >= kInputRootCapacity) return refuse("input path is longer than 259 characters");
  options.inputRoot = vector[2];
  options.byteOrder = std::strcmp(vector[8], "0") == 0 ? 0 : 1;
  return kResultOk;
}
