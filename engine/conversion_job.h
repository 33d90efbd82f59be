/* The options of one run and the working state of the file in hand. Created
   empty by the run entry, filled by the entry, the walk and the pipeline; the
   pipeline owns every buffer and stream of one file (released when it
   returns). Outputs are committed (renamed into place) only when every one
   of the file's outputs is complete. Compression flags come from the code table of the catalogue. */
#pragma once

#include <cstdint>

#include <map>
#include <string>

#include "file_util.h"
#include "output_file.h"
#include "raster_image.h"
#include "source_header.h"

enum CompressionFlag : uint32_t {
  kPlainImage = 0x001,
  kPlainAlpha = 0x002,
  kRleImage = 0x004,
  kRleAlpha = 0x008,
  kSimpleRle = 0x010,
  kFrle32Count8 = 0x020,
  kFrle32Count16 = 0x040,
  kCount8 = 0x080,
  kCount16 = 0x100,
  kCount24 = 0x200,
  kCount32 = 0x400,
};

struct CompressionCode;

enum class InputKind : int32_t { kBmp = 0, kPng = 1, kJpeg = 2 };

struct ConversionJob {
  const char* fileName = nullptr;   /* entry name; in single-file mode the path given */
  char inputPath[520] = {};
  char convertedPath[520] = {};     /* the true-colour BMP actually converted */
  char searchPattern[520] = {};
  int32_t baseNameLength = 0;       /* characters of fileName before its first "." */
  FilePtr sourceStream;
  ByteBuffer fileBytes;             /* the whole of convertedPath, source.fileSize bytes */
  RasterImagePtr rasterImage;       /* BMP inputs: decoded image whose palette feeds palette formats */
  SourceBitmapInfo source = {};
  char baseName[260] = {};
  int32_t identifierLength = 0;
  char outputPath[520] = {};
  OutputFile output;                /* C source, raw data or converted bitmap */
  char infoPath[520] = {};
  OutputFile info;                  /* information record of a raw output */
  OutputFile header;                /* declaration header of a C output */
  int32_t byteOrder = 0;            /* 0 big-endian, 1 little-endian */
  RowGeometry geometry = {};        /* format, forcedWidth, strideAlign; pixelUnit, outputWidth, rowBytes, rowUnits */
  char identifier[256] = {};        /* C name stem: baseName with non-[A-Za-z0-9_] bytes as "_" */
  ByteBuffer pixelBuffer;           /* converted image data (palette first for palette formats) */
  int32_t convertedSize = 0;        /* bytes of converted data after the palette */
  int32_t pixelBufferSize = 0;
  uint32_t checksum = 0;
  ByteBuffer encodedBuffer;
  int32_t imageDataSize = 0;
  ByteBuffer alphaBuffer;           /* one byte per pixel, formats 4, 5, 18, 19 */
  int32_t alphaBufferSize = 0;
  int32_t alphaDataSize = 0;
  int32_t alphaUsed = 0;
  int32_t paletteSize = 0;          /* 256/16/2 entries; the writers reuse it as pixels per index byte */
  float compressionRatio = 0.0f;
  int32_t countBytes = 0;
  /* The run's options, read once from the arguments and switches. */
  int32_t outputKind = 0;           /* 0 C source, 1 converted bitmap, 2 raw + info */
  const CompressionCode* compression = nullptr; /* the code's row of the catalogue */
  InputKind inputKind = InputKind::kBmp;
  bool premultiply = false;         /* /PremultipliedAlpha:yes exactly */
  bool premultipliedAttribute = false; /* any value but "no": attribute bit 2 of the record */
  bool longRecord = false;          /* /HeaderType:T_IMAGE_INF: the 40-byte record */
  bool littleBitOrder = false;      /* /BitFieldEndian:little, any case: packed planes */
  /* Which input of this run made each output name and C identifier: a later
     input that would take one of them again is refused. */
  std::map<std::string, std::string> outputOwners;
  std::map<std::string, std::string> identifierOwners;
};
