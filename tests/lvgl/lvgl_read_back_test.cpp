/* The check of an LVGL output as written (cli::LvglReadBack): the bytes
   lvgl::writeBin and lvgl::writeCSource give pass, and each change to them
   fails the file, in the header or descriptor, the stream or the data; so
   for LVGL 8's (lvgl::v8), its depth guard and data_size too. */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert_file.h"
#include "fixtures.h"
#include "lvgl8_image.h"
#include "lvgl_image.h"
#include "output_checks.h"

namespace {

/* What a TextOut writes, collected. */
class Collected final : public TextTee {
 public:
  void take(std::string_view piece) override { text.append(piece); }
  std::string text;
};

// What one case passes from step to step: the parsed options, the planes converted from them, and
// the image built from the planes. A case fills image or image8, depending on the LVGL version it
// tests; the planes later serve as the expected data.
struct Converted {
  cli::ConvertOptions options;
  core::Planes planes;
  lvgl::Image image;
  lvgl::v8::Image image8;
};

/* The planes of a 5 x 3 picture of varying colour and alpha as the options
   convert it. */
void convertPlanes(std::vector<const char*> args, Converted& converted) {
  // The parser gets an argv like the program's, command name first. The picture does not come from
  // "in": it is made in memory below.
  args.insert(args.begin(), "convert");
  args.insert(args.end(), {"-o", "out", "in"});
  const cli::ParsedCommand parsed = cli::parseConvertOptions(static_cast<int>(args.size()), args.data());
  ASSERT_TRUE(parsed.run) << parsed.err;
  converted.options = parsed.options;
  // Alpha runs 0, 60, 120, 180, 240 along a row and green reaches at most 4 * 40 + 2 * 9 = 178, so
  // both fit their byte without masks. Red is 0 and blue 0x30 throughout.
  const std::vector<uint8_t> png =
      makePng(5, 3, 6, 8, [](int x, int y) { return uint32_t(x * 60) << 24 | uint32_t(x * 40 + y * 9) << 8 | 0x30; });
  const core::ConvertOptions core = cli::coreOptionsOf(converted.options);
  core::Image image;
  ASSERT_TRUE(core::decodeBuffer(png, "p.png", *findInputFormat("PNG"), core, image).ok());
  ASSERT_TRUE(core::convertImage(image, core, converted.planes).ok());
}

/* ... and its LVGL image compressed as coding. */
void convertFor(std::vector<const char*> args, const char* coding, Converted& converted) {
  convertPlanes(args, converted);
  const lvgl::Format& format = *converted.options.lvglFormat;
  ASSERT_TRUE(lvgl::makeImage(converted.planes, format, {}, "p.png", converted.image).ok());
  converted.image.coding = lvgl::findCoding(coding);
  // Code 0 is "none": the image keeps its plain data and compress is not called.
  if (converted.image.coding != 0) {
    ASSERT_TRUE(lvgl::compress(converted.image, format, converted.image.coding, converted.image.compressed).ok());
  }
}

TEST(LvglReadBack, PassesWhatWasWrittenAndFailsEachChange) {
  struct Case {
    const char* what;
    cli::OutputKind kind;
    const char* coding;
    std::function<void(std::string&)> change; /* null: none */
    const char* cause;                        /* the failure's cause holds it */
  };
  // Builds a change that swaps one piece of text. The strings are captured by value because the
  // change runs long after this call. If the text is not found the ASSERT fails the test, so a
  // case cannot go on with an unaltered file unnoticed.
  const auto replace = [](std::string from, std::string to) {
    return [from, to](std::string& text) {
      // The last match, so that "0x3c," hits the alpha plane at the end of the array: 0x3c is 60,
      // the alpha at x = 1, here in the bottom row.
      const size_t at = text.rfind(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
  };
  using cli::OutputKind;
  // Offsets into the .bin: the image header fills bytes 0 to 11, with the magic at 0 and the
  // stride from 8, and plain data starts at 12. In a compressed file bytes 12 to 23 describe the
  // stream, its compressed size from 16, and byte 24 is the first RLE control byte; flipping its
  // bit 7 exchanges literal and repeat.
  const Case cases[] = {
      {"bin as written", OutputKind::kLvglBin, "none", nullptr, ""},
      {"rle bin as written", OutputKind::kLvglBin, "rle", nullptr, ""},
      {"lz4 C as written", OutputKind::kLvgl, "lz4", nullptr, ""},
      {"a data byte", OutputKind::kLvglBin, "none", [](std::string& t) { t[12 + 3] ^= 1; }, "differs"},
      {"the last alpha byte", OutputKind::kLvglBin, "none", [](std::string& t) { t.back() ^= 0x40; }, "differs"},
      {"the stride", OutputKind::kLvglBin, "none", [](std::string& t) { t[8] += 2; }, "header"},
      {"the magic", OutputKind::kLvglBin, "none", [](std::string& t) { t[0] = 0x18; }, "magic"},
      {"a short file", OutputKind::kLvglBin, "none", [](std::string& t) { t.pop_back(); }, "holds"},
      {"the stream's sizes", OutputKind::kLvglBin, "rle", [](std::string& t) { t[16] += 1; }, "compressed size"},
      {"an RLE control byte", OutputKind::kLvglBin, "rle", [](std::string& t) { t[24] ^= 0x80; }, "RLE"},
      {"an item", OutputKind::kLvgl, "none", replace("0x3c,", "0x3d,"), "differs"},
      {"the width", OutputKind::kLvgl, "none", replace(".w = 5,", ".w = 4,"), "header"},
      {"the array's name", OutputKind::kLvgl, "none", replace("img_p_map[] =", "img_q_map[] ="), "defines no"},
      {"the flags", OutputKind::kLvgl, "lz4", replace("0 | LV_IMAGE_FLAGS_COMPRESSED", "0"), "header"},
  };
  for (const Case& c : cases) {
    Converted converted;
    convertFor({"-f", "RGB565A8", "-k", c.kind == OutputKind::kLvgl ? "lvgl" : "lvgl-bin"}, c.coding, converted);
    Collected written;
    {
      // No file is given; the output reaches the test through the tee, written.
      TextOut out(nullptr, c.kind == OutputKind::kLvgl ? TextOut::Mode::kText : TextOut::Mode::kBinary, &written);
      if (c.kind == OutputKind::kLvgl) {
        lvgl::writeCSource(converted.image, *converted.options.lvglFormat, "img_p", out);
      } else {
        lvgl::writeBin(converted.image, out);
      }
      // The text has to be complete before a change searches it, trims it or counts from its end.
      out.flush();
    }
    if (c.change) c.change(written.text);
    // The name has to equal the one given to writeCSource, since the check looks the array up by
    // it; the img_q_map case depends on that.
    cli::LvglReadBack readBack(c.kind, "img_p");
    /* In pieces, as a TextOut hands them over. */
    for (size_t at = 0; at < written.text.size(); at += 7) readBack.take(std::string_view(written.text).substr(at, 7));
    Verifier verifier;
    // The expected side comes from the conversion in memory, which the change did not touch; only
    // the collected text was altered.
    const Result result = readBack.check(verifier, converted.planes, converted.image.written(), converted.options);
    if (c.change == nullptr) {
      EXPECT_TRUE(result.ok()) << c.what << ": " << result.cause;
      continue;
    }
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_NE(result.cause.find("verification failed: "), std::string::npos) << c.what << ": " << result.cause;
    // The cause tells which check caught the change: a wrong stride must be reported as a header
    // fault, not as data that differs.
    EXPECT_NE(result.cause.find(c.cause), std::string::npos) << c.what << ": " << result.cause;
  }
}

/* LVGL 8's: TRUE_COLOR_ALPHA at 16-swap, RGB565's bytes exchanged before
   the alpha byte. */
TEST(LvglReadBack, PassesWhatLvgl8ReadsAndFailsEachChange) {
  // There is no coding here, as these images are written uncompressed.
  struct Case {
    const char* what;
    cli::OutputKind kind;
    std::function<void(std::string&)> change; /* null: none */
    const char* cause;
  };
  // Takes the first match, unlike the replace of the test above.
  const auto replace = [](std::string from, std::string to) {
    return [from, to](std::string& text) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
  };
  using cli::OutputKind;
  // The .bin has a 4-byte header, then 3 bytes per pixel: two of colour, one of alpha. The first
  // pixel is 0x0006 in RGB565, so exchanging bytes 4 and 5 does alter it. In byte 1 the low two
  // bits are reserved and the width starts at bit 2, so adding 4 turns width 5 into 6. For
  // data_size, 15 * 16 / 8 gives 30 bytes where 15 pixels of 3 bytes need 45.
  const Case cases[] = {
      {"bin as written", OutputKind::kLvglBin, nullptr, ""},
      {"C as written", OutputKind::kLvgl, nullptr, ""},
      {"the swapped bytes", OutputKind::kLvglBin, [](std::string& t) { std::swap(t[4], t[5]); }, "differs"},
      {"an alpha byte", OutputKind::kLvglBin, [](std::string& t) { t[4 + 2] ^= 1; }, "differs"},
      {"the reserved bits", OutputKind::kLvglBin, [](std::string& t) { t[1] |= 0x01; }, "reserved"},
      {"the width", OutputKind::kLvglBin, [](std::string& t) { t[1] = static_cast<char>(t[1] + 4); }, "header"},
      {"a short file", OutputKind::kLvglBin, [](std::string& t) { t.pop_back(); }, "holds"},
      {"the guard's depth", OutputKind::kLvgl,
       replace("#if !(LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0)", "#if !(LV_COLOR_DEPTH == 32)"), "guard is not"},
      {"a guard of no depth", OutputKind::kLvgl, replace("LV_COLOR_16_SWAP != 0)", "LV_COLOR_16_SWAP)"), "names no"},
      {"the colour format", OutputKind::kLvgl, replace("LV_IMG_CF_TRUE_COLOR_ALPHA,", "LV_IMG_CF_TRUE_COLOR,"),
       "header"},
      {"always_zero", OutputKind::kLvgl, replace(".header.always_zero = 0,", ".header.always_zero = 1,"),
       "not LVGL 8's"},
      {"the height", OutputKind::kLvgl, replace(".header.h = 3,", ".header.h = 2,"), "header"},
      {"data_size", OutputKind::kLvgl, replace("15 * LV_IMG_PX_SIZE_ALPHA_BYTE", "15 * LV_COLOR_SIZE / 8"),
       "data_size is 30 bytes"},
      {"an item", OutputKind::kLvgl,
       [](std::string& t) {
         // The searched text is 17 characters long, so this is the first hex digit of the first
         // item. Choosing between '0' and '1' by the present digit guarantees a different value.
         char& digit = t[t.find("_map[] = {\n    0x") + 17];
         digit = digit == '0' ? '1' : '0';
       },
       "differs"},
  };
  for (const Case& c : cases) {
    Converted converted;
    // 16-swap settles both the byte order of the data and the depth guard that the C output
    // carries, which two of the cases alter.
    convertPlanes({"-f", "TRUE_COLOR_ALPHA", "--lvgl-version", "8", "--lvgl-depth", "16-swap", "-k",
                   c.kind == OutputKind::kLvgl ? "lvgl" : "lvgl-bin"},
                  converted);
    const lvgl::v8::Format& format = *converted.options.lvgl8Format;
    ASSERT_TRUE(lvgl::v8::makeImage(converted.planes, format, "p.png", converted.image8).ok());
    Collected written;
    {
      TextOut out(nullptr, c.kind == OutputKind::kLvgl ? TextOut::Mode::kText : TextOut::Mode::kBinary, &written);
      if (c.kind == OutputKind::kLvgl) {
        lvgl::v8::writeCSource(converted.image8, format, "img_p", out);
      } else {
        lvgl::v8::writeBin(converted.image8, out);
      }
      out.flush();
    }
    if (c.change) c.change(written.text);
    cli::LvglReadBack readBack(c.kind, "img_p");
    // Split as in the test above, so the guard and the descriptor's fields also arrive in
    // fragments.
    for (size_t at = 0; at < written.text.size(); at += 7) readBack.take(std::string_view(written.text).substr(at, 7));
    Verifier verifier;
    // The LVGL 8 header is passed by itself as the expected one; the pixel data is checked against
    // the planes.
    const Result result = readBack.check8(verifier, converted.planes, converted.image8.header, converted.options);
    if (c.change == nullptr) {
      EXPECT_TRUE(result.ok()) << c.what << ": " << result.cause;
      continue;
    }
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_NE(result.cause.find("verification failed: "), std::string::npos) << c.what << ": " << result.cause;
    // Keeps neighbouring checks apart: a changed always_zero must be named as not LVGL 8's, while
    // a changed height counts as a header mismatch.
    EXPECT_NE(result.cause.find(c.cause), std::string::npos) << c.what << ": " << result.cause;
  }
}

}  // namespace
