/* Palette files: a PNG's PLTE through the PNG reader, GIMP palettes and hex
   lists parsed line by line. */
#include "palette_file.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "file_util.h"
#include "output_file.h"
#include "png_reader.h"

namespace cli {
namespace {

/* A palette is a short text or a small PNG. */
constexpr size_t kMaxPaletteBytes = size_t{1} << 20;
// Tested only after parsing, so the message can give the file's full colour count.
constexpr size_t kMaxColours = 256;
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

Result paletteFailure(const std::string& path, const std::string& where, const std::string& cause) {
  return failure(kResultRefused, path, path + where + ": " + cause);
}

// The result is a view into the caller's text and lives no longer than it. Dropping "\r" lets
// files with CRLF line ends parse, since getline splits at "\n" alone.
std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/* RRGGBB, #RRGGBB or 0xRRGGBB (either case). */
bool parseHexColour(std::string_view token, RasterColor& colour) {
  // At most one prefix goes: "#0xFF0000" leaves eight characters and fails the length test.
  if (token.starts_with('#')) {
    token.remove_prefix(1);
  } else if (token.starts_with("0x") || token.starts_with("0X")) {
    token.remove_prefix(2);
  }
  uint32_t value = 0;
  if (token.size() != 6) return false;
  // from_chars stops at the first character that is no hex digit, so "12G456" ends after "12" and
  // the end test refuses it. Six digits give at most 0xFFFFFF, which fits value.
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, 16);
  if (error != std::errc() || end != token.data() + token.size()) return false;
  // FF8000 splits into 255, 128 and 0; text carries no alpha, so the colour is opaque.
  colour = {static_cast<int32_t>(value >> 16), static_cast<int32_t>((value >> 8) & 0xFF),
            static_cast<int32_t>(value & 0xFF), 255};
  return true;
}

/* "R G B [name]", each 0..255. */
bool parseGimpColour(std::string_view line, RasterColor& colour) {
  int32_t channels[3] = {};
  const char* at = line.data();
  const char* end = line.data() + line.size();
  // from_chars skips no blanks itself, hence the loop before each number. A line with fewer than
  // three numbers fails because nothing is left to read.
  for (int32_t& channel : channels) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    const auto [next, error] = std::from_chars(at, end, channel);
    // The sign is parsed, so "-1" gets as far as the range test and is refused there, as is "256".
    if (error != std::errc() || next == at || channel < 0 || channel > 255) return false;
    // A number must end at a blank or at the line's end: "1 2 3x" is refused, "1 2 3 x" has the
    // name "x".
    if (next < end && *next != ' ' && *next != '\t') return false;
    at = next;
  }
  colour = {channels[0], channels[1], channels[2], 255};
  return true;
}

Result readGimpPalette(const std::string& path, const std::string& text, std::vector<RasterColor>& colours) {
  std::istringstream in(text);
  std::string line;
  // The caller has already matched the heading, so the first line is dropped and the count starts
  // at 2 to keep line numbers true.
  std::getline(in, line);
  for (int number = 2; std::getline(in, line); ++number) {
    const std::string_view content = trimmed(line);
    if (content.empty() || content.starts_with('#') || content.starts_with("Name:") ||
        content.starts_with("Columns:")) {
      continue;
    }
    RasterColor colour{};
    if (!parseGimpColour(content, colour)) {
      return paletteFailure(path, ":" + std::to_string(number),
                            "'" + std::string(content) + "' is no colour; a GIMP palette line is R G B (0-255) and a name");
    }
    colours.push_back(colour);
  }
  return {};
}

Result readHexList(const std::string& path, const std::string& text, std::vector<RasterColor>& colours) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view rest = trimmed(line);
    if (rest.starts_with("//") || rest.starts_with(';')) continue;
    RasterColor colour{};
    // Only the first token decides: "# warm tones" is skipped as a comment, while "#FF0000
    // #00FF00" goes on to the loop and gives two colours.
    if (rest.starts_with('#') && !parseHexColour(rest.substr(0, rest.find_first_of(" \t,")), colour)) continue;
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(" \t,");
      const std::string_view token = rest.substr(0, end);
      // Neighbouring separators, as in "FF0000, 00FF00", leave an empty token between them, which
      // is no error.
      if (!token.empty()) {
        if (!parseHexColour(token, colour)) {
          return paletteFailure(path, ":" + std::to_string(number),
                                "'" + std::string(token) + "' is no colour; valid: RRGGBB, #RRGGBB or 0xRRGGBB");
        }
        colours.push_back(colour);
      }
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  return {};
}

Result readPngPalette(const std::string& path, const std::string& bytes, std::vector<RasterColor>& colours) {
  // The decoder wants a FILE, so the bytes already in memory are opened as one. The mode only
  // reads, which makes the const_cast harmless.
  const FilePtr stream(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
  if (!stream) return failure(kResultOutOfMemory, path, "out of memory");
  Raster raster;
  const Result decoded =
      decodePngTrueColour(raster, stream.get(), path.c_str(), {InputAccept::kEveryValidFile, true});
  if (!decoded.ok()) return paletteFailure(path, "", decoded.cause.empty() ? "not a readable PNG" : decoded.cause);
  if (raster.sourcePalette.empty()) {
    return paletteFailure(path, "", "the PNG has no palette (a PNG of colour type 3, an indexed PNG, is needed)");
  }
  // Only the palette is kept; the decoded pixels go with raster.
  colours = raster.sourcePalette.entries;
  return {};
}

}  // namespace

// The content picks the parser, not the file name, and the hex list takes whatever the other two
// do not claim. After a failure colours may hold the entries before the bad line, so use it only
// when the result is ok.
Result readPaletteFile(const std::string& path, std::vector<RasterColor>& colours) {
  colours.clear();
  std::string text;
  const Result read = readSmallFile(path, kMaxPaletteBytes, text);
  // Keeps the reader's own code, where paletteFailure would turn it into kResultRefused.
  if (!read.ok()) return failure(read.code, path, path + ": " + read.cause);
  Result parsed;
  if (text.starts_with(kPngSignature)) {
    parsed = readPngPalette(path, text, colours);
  } else if (text.starts_with("GIMP Palette")) {
    parsed = readGimpPalette(path, text, colours);
  } else {
    parsed = readHexList(path, text, colours);
  }
  if (!parsed.ok()) return parsed;
  if (colours.empty()) return paletteFailure(path, "", "holds no colour");
  if (colours.size() > kMaxColours) {
    return paletteFailure(path, "", std::to_string(colours.size()) + " colours; a palette holds at most 256");
  }
  return {};
}

}  // namespace cli
