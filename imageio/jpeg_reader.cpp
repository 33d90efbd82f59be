/* JPEG input through libjpeg into a 32-bit raster with opaque alpha. */
#include "jpeg_reader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#ifndef JCS_EXTENSIONS
#error "the JPEG reader needs libjpeg-turbo's output colour spaces (JCS_EXT_BGR, JCS_EXT_BGRA)"
#endif

#include "bitmap_file.h"
#include "bytes.h"
#include "file_util.h"
#include "messages.h"
#include "output_file.h"

namespace {

/* Warnings after which libjpeg goes on with invented data (grey blocks where a
   file was cut short): the picture would be silently wrong, so they fail the
   file. "Premature end of JPEG file" alone is not among them: the entropy
   decoder reads ahead, so a file that only lacks its end marker raises it too;
   a cut that loses pixels also raises "premature end of data segment". */
constexpr int kDamagingWarnings[] = {JWRN_ARITH_BAD_CODE, JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_MUST_RESYNC};

struct JpegErrors {
  jpeg_error_mgr manager;  /* first, so that the library's pointer leads back here */
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

/* Everything a decode holds, owned by readStream so that a libjpeg error
   (a longjmp back into decodeJpeg) leaves nothing behind. */
struct JpegDecode {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  ByteBuffer fileBytes;
  size_t fileSize = 0;
  ByteBuffer pixels;
  std::unique_ptr<JSAMPROW[]> rows;
  std::string cause;

  /* Safe on an object whose creation never ran or failed: its memory manager is null. */
  ~JpegDecode() { jpeg_destroy_decompress(&info); }
};

[[noreturn]] void failDecode(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void emitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  /* trace output */
  for (int code : kDamagingWarnings) {
    if (info->err->msg_code == code) failDecode(info);
  }
  ++info->err->num_warnings;
}

void silence(j_common_ptr) {}

int refuse(JpegDecode& decode, const std::string& cause) {
  decode.cause = cause;
  return kResultRefused;
}

/* Holds no object with a destructor, so that a longjmp out of libjpeg skips none. */
int decodeJpeg(JpegDecode& decode, Raster& raster) {
  j_decompress_ptr info = &decode.info;
  if (setjmp(decode.errors.jump)) {
    decode.cause = std::string("libjpeg: ") + decode.errors.message;
    return kResultRefused;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, decode.fileBytes.get(), decode.fileSize);
  jpeg_read_header(info, TRUE);
  if (info->num_components != 3) {
    return refuse(decode, "JPEG with " + std::to_string(info->num_components) +
                              " components; only 3-component colour JPEG is accepted");
  }
  const uint64_t width = info->image_width;
  const uint64_t height = info->image_height;
  /* The limit holds for 24-bit rows, though 32-bit ones are decoded. */
  if (height * bytes::roundUp<uint64_t>(width * 3, 4) > kMaxDecodedImageBytes) {
    return refuse(decode, "declared size " + std::to_string(width) + " x " + std::to_string(height) +
                              " is too large");
  }
  constexpr uint64_t pixelBytes = 4;
  const uint64_t stride = bytes::roundUp<uint64_t>(width * pixelBytes, 4);
  if (allocateBuffer(decode.pixels, height * stride) == kResultOk) {
    decode.rows.reset(new (std::nothrow) JSAMPROW[height > 0 ? height : 1]);
  }
  if (!decode.rows) {
    decode.cause = "out of memory";
    return kResultOutOfMemory;
  }
  for (uint64_t i = 0; i < height; ++i) decode.rows[i] = decode.pixels.get() + i * stride;

  /* libjpeg-turbo delivers the raster's byte order itself, with alpha 255. */
  info->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(info);
  if (info->output_width != width || info->output_height != height ||
      static_cast<uint64_t>(info->output_components) != pixelBytes) {
    return refuse(decode, "unexpected decoder output layout");
  }
  while (info->output_scanline < info->output_height) {
    const JDIMENSION first = info->output_scanline;
    const JDIMENSION delivered = jpeg_read_scanlines(info, decode.rows.get() + first, info->output_height - first);
    if (delivered == 0) return refuse(decode, "libjpeg delivered no scanlines");
    for (JDIMENSION r = first; r < first + delivered; ++r) {
      std::memset(decode.rows[r] + width * pixelBytes, 0, stride - width * pixelBytes);
    }
  }
  jpeg_finish_decompress(info);

  ownRows(raster, std::move(decode.pixels), static_cast<int32_t>(width), static_cast<int32_t>(height), 32,
          static_cast<int64_t>(stride));
  return kResultOk;
}

/* The file whole into memory; 0, 1027, 1040 or 1 (read short). */
int readWholeFile(JpegDecode& decode, FILE* stream) {
  long size = -1;
  if (std::fseek(stream, 0, SEEK_END) == 0) size = std::ftell(stream);
  if (size < 0 || std::fseek(stream, 0, SEEK_SET) != 0) {
    decode.cause = std::strerror(errno);
    return kResultFileError;
  }
  decode.fileSize = static_cast<size_t>(size);
  if (allocateBuffer(decode.fileBytes, decode.fileSize) != kResultOk) {
    decode.cause = "out of memory";
    return kResultOutOfMemory;
  }
  if (std::fread(decode.fileBytes.get(), 1, decode.fileSize, stream) != decode.fileSize) {
    decode.cause = "the file could not be read whole";
    return kResultRefused;
  }
  return kResultOk;
}

}  // namespace

Result decodeJpegTrueColour(Raster& raster, FILE* stream, const char* name) {
  raster = Raster{};
  JpegDecode decode;
  decode.info.err = jpeg_std_error(&decode.errors.manager);
  decode.errors.manager.error_exit = failDecode;
  decode.errors.manager.emit_message = emitMessage;
  decode.errors.manager.output_message = silence;
  int result = readWholeFile(decode, stream);
  if (result == kResultOk) result = decodeJpeg(decode, raster);
  if (result == kResultOk) return {};
  raster = Raster{};
  return failure(result, name, decode.cause.empty() ? "unknown error" : decode.cause);
}

Result readJpegImage(Raster& raster, const char* path) {
  FilePtr stream;
  Result opened = openRegularFile(path, stream);
  if (!opened.ok()) return opened;
  return decodeJpegTrueColour(raster, stream.get(), path);
}
