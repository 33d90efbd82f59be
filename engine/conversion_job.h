/* The options of one run and the working state of the file in hand. Created
   empty by the run entry on its stack, filled by the entry, the walk and the
   pipeline, and gone when the run returns (what outlives a run is the front
   end's BatchSession, run_entry.h); the
   pipeline owns every buffer and stream of one file (released when it
   returns). Outputs are committed (renamed into place) only when every one
   of the file's outputs is complete. Compression flags come from the code
   table of the format rows. */
#pragma once

#include <cstdint>

#include <map>
#include <string>

#include "file_util.h"
#include "format_table.h"
#include "output_file.h"
#include "raster_image.h"
#include "source_header.h"

enum class InputKind : int32_t { kBmp = 0, kPng = 1, kJpeg = 2 };

struct ConversionJob {
  const char* fileName = nullptr;   /* entry name; in single-file mode the path given */
  const char* directory = nullptr;  /* the walk's current directory ("." in single-file mode) */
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
  char inputRoot[260] = {};         /* argument 2: one file, or the directory walked */
  char wantedExtension[5] = {};     /* ".bmp", ".png" or ".jpg", from the input kind */
  bool dithering = false;           /* argument 7 other than "0" */
  uint32_t recordColour = 0;        /* the session's colour, written into every record */
  int32_t outputKind = 0;           /* 0 C source, 1 converted bitmap, 2 raw + info */
  const CompressionCode* compression = nullptr; /* the code's row of the catalogue */
  InputKind inputKind = InputKind::kBmp;
  bool premultiply = false;         /* /PremultipliedAlpha:yes exactly */
  bool premultipliedAttribute = false; /* any value but "no": attribute bit 2 of the record */
  bool longRecord = false;          /* /HeaderType:T_IMAGE_INF: the 40-byte record */
  bool littleBitOrder = false;      /* /BitFieldEndian:little, any case: packed planes */
  bool listFileStarted = false;     /* this run has emptied the list file: later lines append */
  /* Which input of this run made each output name and C identifier: a later
     input that would take one of them again is refused. */
  std::map<std::string, std::string> outputOwners;
  std::map<std::string, std::string> identifierOwners;
};
