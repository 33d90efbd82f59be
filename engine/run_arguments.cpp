/* The argument checks of a batch run, in the order users see their refusals. */
#include "run_arguments.h"

#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "command_line.h"
#include "engine_state.h"
#include "messages.h"

namespace {

constexpr const char kUsageLines[] =
    "       arg1[in]:  output format select\n"
    "                    -555  :   RGB555\n"
    "                    -565  :   RGB565\n"
    "                    -1555 :   ARGB1555\n"
    "                    -5551 :   RGBA5551\n"
    "                    -4444 :   ARGB4444\n"
    "                    -444A4 :  RGBA4444\n"
    "                    -8565 :   RGB565 and 8bit-Alpha Channel\n"
    "                    -8:       RGB565(Color) and 8bit-Alpha Channel\n"
    "                    -888_A :  RGB888 and 8bit-Alpha Channel\n"
    "                    -888_C :  RGB888(Color) and 8bit-Alpha Channel\n"
    "                    -32PAL256:32Bit Palette(256 color)\n"
    "                    -32PAL2  :32Bit Palette(  2 color)\n"
    "                    -888  :   RGB888\n"
    "                    -666  :   RGB666\n"
    "                    -6666  :  ARGB6666\n"
    "                    -8888 :   ARGB8888\n"
    "                    -888A8 :  RGBA8888\n"
    "                    -422:      YUV422\n"
    "                    -16PAL256:16Bit Palette(256 color)\n"
    "       arg2[in]:  input image directory(RGB888 or ARGB8888) directory\n"
    "       arg3[in]:  output bitmap format or not(this function is testing now)\n"
    "       arg4[in]:  compression info\n"
    "                    0 : no compression\n"
    "                    1 : image data only compression\n"
    "                    2 : alpha data only compression\n"
    "                    3 : both compression\n"
    "       arg5[in]:  input file kind\n"
    "                    0 : bmp file\n"
    "                    1 : png file\n"
    "       arg6[in]:  color\n"
    "       arg7[in]:  Dithering convert switch\n"
    "                    0 : OFF\n"
    "                    1 : ON\n"
    "       arg8[in]:  Big/Little Endian switch\n"
    "                    0 : Big-Endian\n"
    "                    1 : Little-Endian\n";

constexpr int kPositionalCount = 9; /* program name and eight arguments */
constexpr size_t kCompressionCapacity = 11; /* ten characters */

struct KindText {
  const char* text;
  const char* extension;
};
constexpr KindText kInputKinds[] = {{"0", ".bmp"}, {"1", ".png"}, {"2", ".jpg"}};
constexpr const char* kOutputKinds[] = {"0", "1", "2"};

int refuse(const char* reason) {
  std::printf("Error: %s\n", reason);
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
int readSwitches(ConversionJob& job) {
  char premultipliedAlpha[16];
  char headerType[32];
  char bitFieldEndian[8];
  int result = readTextSwitch("PremultipliedAlpha", premultipliedAlpha, sizeof premultipliedAlpha, "no");
  if (result == kResultOk) {
    result = readTextSwitch("HeaderType", headerType, sizeof headerType, "GraphicsImageClass");
  }
  if (result == kResultOk) result = readIntSwitch("StrideAlign", job.geometry.strideAlign, 1);
  if (result == kResultOk && job.geometry.strideAlign < 1) {
    std::printf("Error: StrideAlign %d is below 1\n", job.geometry.strideAlign);
    return kResultRefused;
  }
  if (result == kResultOk) {
    result = readTextSwitch("BitFieldEndian", bitFieldEndian, sizeof bitFieldEndian, "Big");
    if (result == kResultOk) lowerCaseInPlace(bitFieldEndian);
  }
  if (result == kResultOk) result = readIntSwitch("Width", job.geometry.forcedWidth, 0);
  if (result != kResultOk) return result;
  job.premultiply = std::strcmp(premultipliedAlpha, "yes") == 0;
  job.premultipliedAttribute = std::strcmp(premultipliedAlpha, "no") != 0;
  job.longRecord = std::strcmp(headerType, "T_IMAGE_INF") == 0;
  job.littleBitOrder = std::strcmp(bitFieldEndian, "little") == 0;
  return kResultOk;
}

/* The code must be a row of the table; output kinds 0 and 2 also need a
   pairing the writers complete (the converted bitmap ignores the code). */
int readCompression(ConversionJob& job, const char* text, const char* option) {
  job.compression = findCompressionCode(text);
  if (job.compression == nullptr) {
    std::printf("Error: compression code \"%s\" is not supported\n", text);
    return kResultRefused;
  }
  if (job.outputKind != 1 && !isPairingAccepted(job.geometry.format, *job.compression)) {
    std::printf("Error: compression code \"%s\" cannot be used with format %s\n", text, option);
    return kResultRefused;
  }
  return kResultOk;
}

}  // namespace

int readRunArguments(int count, char** vector, ConversionJob& job) {
  std::printf("Pixorant\n");
  if (count < kPositionalCount) {
    std::printf("\n\nUsage: %s arg1 arg2 arg3\n", count > 0 ? vector[0] : "");
    std::fputs(kUsageLines, stdout);
    return kResultRefused;
  }

  job.outputKind = -1;
  for (int kind = 0; kind < 3; ++kind) {
    if (std::strcmp(vector[3], kOutputKinds[kind]) == 0) job.outputKind = kind;
  }
  if (job.outputKind < 0) {
    reportCause(vector[3], "unknown output kind (0 C source, 1 converted bitmap, 2 raw data)");
    return kResultRefused;
  }

  char compression[kCompressionCapacity];
  if (copyBounded(compression, kCompressionCapacity, vector[4]) != kResultOk) {
    return refuse("compression argument is longer than 10 characters");
  }
  const char* normalised = normaliseCompression(compression, vector[1]);
  if (normalised != compression) copyBounded(compression, kCompressionCapacity, normalised);

  job.geometry.format = findFormatOption(vector[1]);
  if (job.geometry.format < 0) {
    printMessage(kMsgIllegalFormatOption);
    return kResultRefused;
  }
  const uint32_t colour = static_cast<uint32_t>(parseDecimal32(vector[6]));
  if (job.geometry.format == kFormat8) engineState.runColour = colour & 0xFFFFu;
  if (job.geometry.format == kFormat888C) engineState.runColour = colour;
  if (const int result = readCompression(job, compression, vector[1]); result != kResultOk) return result;

  const KindText* inputKind = nullptr;
  for (const KindText& kind : kInputKinds) {
    if (std::strcmp(vector[5], kind.text) == 0) inputKind = &kind;
  }
  if (inputKind == nullptr) {
    reportCause(vector[5], "unknown input kind (0 BMP, 1 PNG, 2 JPEG)");
    return kResultRefused;
  }
  copyBounded(engineState.wantedExtension, sizeof engineState.wantedExtension,
              inputKind->extension);
  job.inputKind = static_cast<InputKind>(inputKind - kInputKinds);

  engineState.ditheringOn = std::strcmp(vector[7], "0") != 0 ? 1 : 0;

  if (const int result = readSwitches(job); result != kResultOk) return result;

  engineState.inputRoot[0] = '\0';
  if (copyBounded(engineState.inputRoot, sizeof engineState.inputRoot, vector[2]) != kResultOk) {
    engineState.inputRoot[0] = '\0';
    return refuse("input path is longer than 259 characters");
  }
  engineState.listFileStarted = 0;
  return kResultOk;
}
