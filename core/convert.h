/* The conversion core: an image file or buffer in, converted planes and
   their C text, raw bytes, information record or preview bitmap out.

   decode*  a file of an input format (a row of imageio/input_format.h's
            kInputFormats, which the caller chose) into an Image: its
            pixels as a raster (a decoder's rows, or a true-colour BMP's rows
            in place), the header facts of the true-colour BMP it is or
            would be written as, and the output row geometry of the format
            asked for (palette formats also keep the indexed source of a BMP).
   convertImage  an Image into the Planes of a format.
   write*   the planes laid out into the caller's sink: a TextOut (C text, or
            in binary mode the raw bytes the C arrays list) or a byte vector.

   Every function returns a Result (imageio/messages.h): the code (0
   success), the cause of a failure and the file it is about, and the
   notices the batch front end shows on stdout, in the order told; the
   image readers' causes come back the same way. No function prints,
   touches the current directory or reads a process-wide value: the
   run-length counts of coded arrays take the layout's byteOrder, as every
   other unit does, so threads lay out at once. Images and planes own their
   buffers; the caller owns every sink. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coverage.h"
#include "dither.h"
#include "file_util.h"
#include "format_table.h"
#include "input_format.h"
#include "messages.h"
#include "decode_request.h"
#include "palette_quantiser.h"
#include "raster.h"
#include "raster_image.h"
#include "result_texts.h"
#include "simple_rle.h"
#include "source_header.h"
#include "text_out.h"

namespace core {

/* What the core reports besides its result (result_texts.h says each). */
using Notice = ::Notice;

/* The run's conversion choices, typed and parsed once. */
struct ConvertOptions {
  int32_t format = kFormat565;
  int32_t forcedWidth = 0;      /* 0: the image's own width */
  int32_t strideAlign = 1;      /* output rows pad to a multiple of this many units */
  bool premultiply = false;     /* colour scaled by alpha before packing */
  /* The reduced-colour formats: the ordered 4x4 pattern where the format
     row allows it (the batch command's switch), or error diffusion; the
     palette formats of pixorant convert: the dither of the remapping. */
  DitherChoice dither = {};
  bool littleBitOrder = false;  /* packed alpha planes: first pixel in the low bits */
  Coverage coverage = Coverage::kAlphaElseLuminance;  /* what packed alpha planes hold */
  bool findDroppedAlpha = false; /* fill Planes::alphaDropped (one more pass over the pixels) */
  int32_t background = -1;      /* 0xRRGGBB under the alpha of formats that drop it; -1 none */
  DecodeRequest request = {};   /* which inputs decode, and what they keep (decode_request.h) */
  /* Palette formats under the batch rule take a BMP's own table of the
     format's size; under every other rule any image converts: to this
     palette when given (the caller's, kept alive through the conversion),
     else with the source's own palette and indices when the decode kept
     them (request.keepIndices) and they fit, else to a palette quantised
     for the image. */
  const Palette* palette = nullptr;
};

/* Where a palette format's table came from. */
enum class PaletteOrigin { kNone, kSource, kGiven, kQuantised };

struct Image {
  std::string name;             /* the file it was read from, for causes */
  /* The pixels the converters read: a decoder's rows, or a true-colour BMP
     file's rows viewed in place (the file's bytes in raster.storage). */
  Raster raster;
  /* The true-colour BMP the image is, or that a decoded one is written as:
     its bytes up to the pixels (the preview bitmap starts with them) and its
     header facts. */
  std::vector<uint8_t> bmpHeader;
  SourceBitmapInfo info = {};
  RowGeometry geometry = {};    /* of the format the image was decoded for */
  RasterImagePtr indexed;       /* palette formats: the decoded indexed input */
};

struct Planes {
  RowGeometry geometry = {};
  int32_t width = 0;            /* source pixels per row */
  int32_t height = 0;
  ByteBuffer image;             /* palette table first for palette formats */
  int32_t imageSize = 0;        /* bytes allocated in image */
  int32_t convertedSize = 0;    /* converted bytes after the palette table */
  ByteBuffer alpha;             /* one byte per pixel for image + alpha formats */
  int32_t alphaSize = 0;
  bool alphaUsed = false;       /* the image carries meaningful alpha */
  /* With ConvertOptions::findDroppedAlpha: the source has transparency
     (an alpha below 255) that the format drops (dropsAlpha) and that no
     background flattened. */
  bool alphaDropped = false;
  /* Palette formats: the entries the indices use, as the palette holds
     them (the table writes alpha 0xFF where its entries carry none, and
     premultiplies the others on request), and where they came from; the
     table pads the rest. */
  std::vector<RasterColor> palette;
  PaletteOrigin paletteOrigin = PaletteOrigin::kNone;
};

/* Checks an input before it is decoded: a BMP must pass the reader (palette
   formats: with a palette of the format's size; image.indexed is kept for
   them); inputs of the other rows have no palette for palette formats. Sets
   needsTrueColourCopy when the converters cannot read the file as it is
   (any format but BMP, a BMP with a colour table, and under
   kEveryValidFile a BMP of another layout than RasterImage::plainLayout). */
Result checkInput(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image,
               bool& needsTrueColourCopy);
/* A true-colour BMP file, read whole with its header facts (the batch run
   reads back the copy it wrote). image.indexed stays as checkInput left it. */
Result readTrueColourBmp(const char* path, const ConvertOptions& options, Image& image);
/* An input checkInput found to need a true-colour copy (PNG, JPEG, an
   indexed BMP) decoded into image: its raster and the header of the copy
   (the batch run writes them beside the input), its row geometry not yet
   laid out. Results: the decoder's. */
Result decodeCopy(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image);
/* The header facts and row geometry of a decoded image for options, as
   readTrueColourBmp finds them for a file: 0, kMsgUnsupportedConvertFormat, kMsgWidthTooBig, 1 for rows too
   large, 7 for another depth (with a notice). name appears in causes. */
Result layOutDecoded(const char* name, const ConvertOptions& options, Image& image);
/* checkInput, then the true-colour image made in memory by the row's
   loader; a BMP or PNG decodes as options.request asks. */
Result decodeFile(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image);
/* The same from an encoded file held in memory; name appears in causes. */
Result decodeBuffer(std::span<const uint8_t> data, const char* name, const InputFormat& input,
                 const ConvertOptions& options, Image& image);

/* The image's pixels in the format of options (which must be the options
   the image was decoded with). Results: 0; 1 (refused: no pixels, too large,
   the converter's refusal); kMsgUnsupportedColorFormat/kMsgUnsupportedConvertFormat/kMsgFileSizeSmall/kMsgYuvOddWidth
   with a notice; kMsgAllocationFailed/kResultOutOfMemory. */
Result convertImage(const Image& image, const ConvertOptions& options, Planes& planes);

/* The image's own pixels, to compare a preview with: RGBA8888 rows
   top-down (A 255 for a 24-bit image), width x height x 4 bytes. Results:
   0; 1 for an image that holds no 24- or 32-bit pixels. */
Result sourceRgba(const Image& image, std::vector<uint8_t>& rgba);
/* The value the packed alpha formats take from each pixel by the rule,
   before narrowing: width x height bytes, rows top-down. Results: 0; 1 as
   sourceRgba. */
Result sourceCoverage(const Image& image, Coverage rule, std::vector<uint8_t>& coverage);

/* How planes are laid out: the compression code, byte order, the record's
   fields and the C text's names and style. */
struct CStyle {
  std::string includeLine = "#include\t\"include_c.h\"\r\n";
  std::string imageType = "static const unsigned char ";
  std::string alphaType = "static const unsigned char ";
  std::string codedAlphaType = "static const char ";
  std::string recordType = "const T_IMAGE_INF ";
  /* Every array in this linker section, through the macro PIXORANT_SECTION
     that the header (cHeaderText) defines unless it is defined; empty: none. */
  std::string section;
  /* Every array on this byte boundary (a power of two), through the macro
     PIXORANT_ALIGN alike; 0: none. */
  uint32_t align = 0;
  bool portableComments = false; /* names in comments as commentSafeName's portable rule spells them */
};

struct LayoutOptions {
  const CompressionRow* compression = nullptr;  /* a row of kCompressionRows */
  int32_t byteOrder = 0;              /* 0 big-endian, 1 little-endian */
  uint32_t colour = 0;                /* the record's colour field */
  bool premultipliedAttribute = false;
  bool longRecord = false;            /* 40-byte raw record, else 24 */
  /* The records' attributes carry every field recordAttributes lists
     (pixorant convert's records); else as the batch command writes them:
     present, alpha and premultiplied in the raw record, 0 in the C record. */
  bool describedAttributes = false;
  std::string displayName;            /* the input named in the C comment and causes */
  std::string imageName;              /* C array and record names */
  std::string alphaName;
  std::string recordName;
  CStyle style;
  /* The SRLE line count, run on from array to array (the batch run passes
     the one its walk starts afresh in each directory); null: each SRLE
     array starts a count of its own. Belongs to the caller. */
  SimpleRleState* srleState = nullptr;
};

/* What laying out found: array sizes, count bytes, checksum and ratio. */
struct LayoutFacts {
  int32_t imageDataSize = 0;
  int32_t alphaDataSize = 0;
  int32_t countBytes = 0;
  uint32_t checksum = 0;
  float compressionRatio = 0.0f;      /* 0 when no Vantrel image stream was written */
};

/* Bytes outside [A-Za-z0-9_] as "_". */
std::string cIdentifier(std::string_view name);
/* name as it can stand inside a C block comment. Always: a "*" directly
   before a "/" gets a backslash between them ("*\/"), and a "*" that only
   line splices (a backslash or its trigraph "??/", optional blanks and a line
   break) part from a "/" gets a blank after it, so that the comment cannot
   end early. With portable also what a compiler warns about or no UTF-8
   reader takes: a "/" directly before a "*" gets a backslash ("/\*"); each
   byte of a control character other than tab (C0, DEL, C1: line breaks
   among them) or of a bidirectional formatting character (U+061C, U+200E,
   U+200F, U+202A-U+202E, U+2066-U+2069), and each byte that is not part of
   a UTF-8 character, becomes "\xNN" (two upper-case hex digits). A name
   with none of these comes back as it is. The batch run keeps the first
   rule alone, as it always printed names. */
std::string commentSafeName(std::string_view name, bool portable);
/* name as a quoted include ("#include \"name\"") spells it alike for C
   and C++ compilers, and without a warning: a character is kept when it is
   printable ASCII other than a double quote, an apostrophe or a backslash
   (which the languages leave undefined or to the compiler), a tab, or a
   UTF-8 character that is neither a control nor a bidirectional formatting
   character; a "?" that begins a trigraph ("??" and one of =(/)'<!>-) is
   not kept either. Every byte of the others becomes "%XX" (two upper-case
   hex digits). A name of kept characters only comes back as it is. */
std::string includeSafeName(std::string_view name);
/* The longest recordName whose batch declaration (recordDeclaration) fits
   its 255-byte line with this layout's record type; writeCSource returns
   kResultTextTooLong or kResultNotFound for a longer one. */
size_t longestRecordName(const LayoutOptions& layout);
/* The record's width, height, format and count bytes fit its fields. */
Result checkRecordFields(const Planes& planes, const LayoutOptions& layout);
/* Byte sum of the converted data as the record carries it. */
uint32_t checksumOf(const Planes& planes, uint32_t compressionFlags);
/* The C source: preamble, image and alpha arrays as the compression selects,
   and the record. Results: 0; 1; kMsgAllocationFailed; kResultTextTooLong/kResultNotFound for a declaration over 255
   bytes. facts.checksum must be set (checksumOf) before. */
Result writeCSource(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts,
                 TextOut& out);
/* The header of a C source (as pixorant convert writes it beside the one
   writeCSource gives with the same layout): a comment naming the input and
   the format, the include guard, pixorant_image.h, the section macro when
   and the alignment macro when the arrays carry them (style.section,
   style.align), and the declarations of the
   arrays written and of the record. */
std::string cHeaderText(const Planes& planes, const LayoutOptions& layout, const LayoutFacts& facts,
                        std::string_view guard);
/* The declaration the batch header carries for the record. */
std::string recordDeclaration(const LayoutOptions& layout);
/* The arrays' bytes exactly as the C text would list them, into a binary
   TextOut. */
Result writeRawData(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts,
                 TextOut& out);
/* What writeRawData would write, without writing it: the facts (array
   sizes, count bytes, ratio) of the layout. Results as writeRawData's,
   after checkRecordFields. */
Result measureLayout(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts);
/* The bits of a record's attributes (docs/formats.md; pixorant_image.h
   names the same ones for firmware). */
namespace record_bits {
inline constexpr uint32_t kPresent = 1u << 0;
inline constexpr uint32_t kAlpha = 1u << 1; /* the image carries alpha */
inline constexpr uint32_t kPremultiplied = 1u << 2;
inline constexpr uint32_t kLittleEndian = 1u << 3;
inline constexpr int kImageCodingShift = 4; /* 4 bits: a RecordCoding */
inline constexpr int kAlphaCodingShift = 8; /* 4 bits: a RecordCoding */
inline constexpr int kImageCountShift = 12; /* 3 bits: bytes of a run's count */
inline constexpr int kAlphaCountShift = 16; /* 3 bits */
inline constexpr uint32_t kAlphaArray = 1u << 19;
inline constexpr int kVersionShift = 24; /* 4 bits */
inline constexpr uint32_t kVersion = 1;
}  // namespace record_bits

/* The record's attributes: present, alpha, premultiplied; with
   layout.describedAttributes also the byte order, the coding and count
   width of each array the format writes layout.compression as, whether the
   alpha array is written, and the version of these fields. */
uint32_t recordAttributes(const Planes& planes, const LayoutOptions& layout);
/* The information record, 40 or 24 bytes in the byte order. */
Result recordBytes(const Planes& planes, const LayoutOptions& layout, const LayoutFacts& facts,
                std::vector<uint8_t>& record);
/* 16-bit formats: the image's BMP header patched to 16 bits per pixel and
   the converted rows bottom-up, padded with 0xFF. */
Result previewBitmap(const Image& image, const Planes& planes, const LayoutOptions& layout,
                  std::vector<uint8_t>& bitmap);

}  // namespace core
