/* The report page as HTML. */
#include "report_page.h"


#include <cmath>
#include <cstdio>

#include "compression_choice.h"
#include "format_table.h"
#include "html_text.h"
#include "name_text.h"

namespace cli {
namespace {

/* HTML text of a name or cause: bytes that are not UTF-8 as "\xHH". */
std::string escaped(const std::string& bytes) { return htmlEscaped(readableName(bytes)); }

/* A path that wraps after its slashes before anywhere else. */
std::string breakableAtSlashes(const std::string& html) {
  // Takes text that is already escaped: escaping afterwards would turn the inserted tags into
  // visible text. "a/b" becomes "a/<wbr>b".
  std::string out;
  for (const char c : html) out += c == '/' ? std::string("/<wbr>") : std::string(1, c);
  return out;
}

std::string number(uint64_t value) { return std::to_string(value); }

// snprintf cuts at 63 characters, far more than a ratio or a decibel value needs.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// 4096 plain bytes written as 1024 give "4.00"; nothing written gives a dash in place of a
// division by zero.
std::string ratioText(uint64_t plain, uint64_t written) {
  return written == 0 ? "–" : fixed(double(plain) / double(written), 2);
}

/* A cell whose sort key is data-v (numbers) or its text. */
std::string cell(const std::string& text, const std::string& key = {}, const char* cls = nullptr) {
  // text and key go in as they are, so callers escape names and causes first. Without a key the
  // attribute is left out and the page's script sorts by the cell's text.
  std::string html = "<td";
  if (cls != nullptr) html += std::string(" class=\"") + cls + "\"";
  if (!key.empty()) html += " data-v=\"" + key + "\"";
  return html + ">" + text + "</td>";
}

/* "1 image", "2 images". */
std::string counted(uint64_t count, const char* thing) {
  return number(count) + " " + thing + (count == 1 ? "" : "s");
}

/* The budget state of one image in words, and its sort key. */
std::pair<std::string, std::string> budgetCell(const FileRecord& record) {
  const uint64_t written = record.converted.arrayBytes;
  const uint64_t limit = record.budgetLimit;
  // A limit of 0 means none, and leaving here keeps it out of the subtractions below.
  if (limit == 0) return {"no limit", "0"};
  const std::string under = "<br><small>limit " + number(limit) + " bytes</small>";
  // The differences are unsigned, so overBudget must agree with written > limit or they wrap
  // round. With a limit of 1000, 1200 bytes give "over by 200 bytes" and 800 give "within, 200
  // bytes spare". The keys sort images without a limit first, then those within, then those over.
  if (record.overBudget) {
    return {"<span class=\"over-text\">over by " + counted(written - limit, "byte") + "</span>" + under, "2"};
  }
  return {"within, " + counted(limit - written, "byte") + " spare" + under, "1"};
}

// Source and preview are both given the record's thumbnail size, so the two pictures line up. what
// is put into the attributes unescaped and must stay plain text.
std::string picture(const std::vector<uint8_t>& png, const FileRecord& record, const char* what) {
  return "<img src=\"" + pngDataUri(png) + "\" width=\"" + std::to_string(record.thumbnailWidth) + "\" height=\"" +
         std::to_string(record.thumbnailHeight) + "\" alt=\"" + what + "\" title=\"" + what + "\">";
}

/* The entries as squares, 16 a row, each titled with its hex and index. */
std::string swatch(const std::vector<uint32_t>& palette) {
  std::string html = "<div class=\"swatch\">";
  for (size_t i = 0; i < palette.size(); ++i) {
    char square[96];
    // The mask drops the top byte, so the colour prints as the six digits CSS expects. The fixed
    // text takes 58 characters, which leaves room in the buffer for an index of 20 digits.
    const unsigned colour = palette[i] & 0xFFFFFF;
    std::snprintf(square, sizeof square, "<i style=\"background:#%06X\" title=\"#%06X, index %zu\"></i>", colour,
                  colour, i);
    html += square;
  }
  return html + "</div>";
}

/* "1 entry, quantised", "16 entries, given: pal.gpl". */
std::string paletteWords(const std::vector<uint32_t>& palette, const PaletteSourceName& source,
                         const ConvertOptions& options) {
  std::string words = number(palette.size()) + (palette.size() == 1 ? " entry, " : " entries, ") + source.words;
  // Only a palette from a file has a name to show; it is the user's text, hence the escaping.
  if (source.source == PaletteSource::kGiven) words += ": " + escaped(options.paletteFile);
  return words;
}

}  // namespace

// Builds the page as one string from top to bottom: style, totals, image table, failed files,
// script. Failed records are left out of the table and listed below it; skipped ones appear only
// in the count. The script finds a cell by its heading's position, so headings and cells must keep
// the same number and order.
std::string reportPage(const ConvertOptions& options, const std::vector<FileRecord>& records,
                       const RunTotals& totals) {
  const std::string format = formatName(options);
  // The class names in this style are repeated in the cells and rows built further down; a renamed
  // class has to change in both places.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Pixorant report</title>\n<style>\n"
      "body{font:14px/1.4 sans-serif;margin:1.5em;color:#222;background:#fff}\n"
      "table{border-collapse:collapse;margin-top:1em}\n"
      "table#images{width:100%}\n"
      "th,td{border-bottom:1px solid #ddd;padding:6px 8px;text-align:left;vertical-align:middle}\n"
      "td.name{min-width:10em;max-width:18em;overflow-wrap:anywhere}\ntd.budget{min-width:9em}\n"
      "th{background:#eef;cursor:pointer;user-select:none}\n"
      "td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
      ".pics{white-space:nowrap}\n.pics img{image-rendering:pixelated;max-width:120px;max-height:120px;width:auto;height:auto;"
      "margin:2px 6px 2px 0;border:1px solid #ccc;"
      "background:repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/12px 12px}\n"
      "tr.over td{background:#fde8e8}\n.over-text,.failed{color:#b00020;font-weight:bold}\n"
      ".totals td{border:none;padding:2px 12px 2px 0;vertical-align:top}\n"
      ".swatch{display:grid;grid-template-columns:repeat(16,10px);gap:1px;margin:2px 0}\n"
      ".swatch i{height:10px;box-shadow:inset 0 0 0 1px rgba(0,0,0,.25)}\n"
      "</style>\n</head>\n<body>\n<h1>Pixorant report</h1>\n";

  html += "<table class=\"totals\">\n";
  // Appends to html straight away, so the order of the calls is the order of the lines. name and
  // value are taken as HTML, which lets the values below carry their own spans.
  const auto total = [&html](const std::string& name, const std::string& value) {
    html += "<tr><td>" + name + "</td><td>" + value + "</td></tr>\n";
  };
  total("Format", std::string(format) + (options.verify ? ", every output verified" : ", not verified"));
  total("Images", number(totals.converted) + " converted, " +
                      (totals.failed > 0 ? "<span class=\"failed\">" + number(totals.failed) + " failed</span>"
                                         : std::string("0 failed")) +
                      ", " + number(totals.skipped) + " skipped");
  total("Plain bytes", number(totals.plainBytes));
  total("Written bytes", number(totals.arrayBytes));
  // Worked out from the two totals, so a large image weighs more than a small one; it is not the
  // mean of the rows' ratios.
  total("Ratio", ratioText(totals.plainBytes, totals.arrayBytes));
  std::string budget;
  // As with one image, 0 stands for no limit and is handled before the unsigned subtractions.
  if (totals.totalLimit == 0) {
    budget = "no total limit";
  } else if (totals.totalOver()) {
    budget = "<span class=\"over-text\">total over by " + counted(totals.arrayBytes - totals.totalLimit, "byte") +
             "</span> (limit " + number(totals.totalLimit) + ")";
  } else {
    budget = "total within, " + counted(totals.totalLimit - totals.arrayBytes, "byte") + " spare (limit " +
             number(totals.totalLimit) + ")";
  }
  // Limits on single images are counted apart from the total, so the line can read "no total
  // limit; 2 images over their limit".
  if (totals.overBudget > 0) {
    budget += "; <span class=\"over-text\">" + counted(totals.overBudget, "image") + " over " +
              (totals.overBudget == 1 ? "its" : "their") + " limit</span>";
  }
  total("Budget", budget);
  /* A palette the run gives every image is shown once, here. */
  const bool palettes = kFormatRows[options.format].group == kGroupPalette;
  // With one palette for the run the table needs no palette column; the heading and the cells
  // below test this same condition and must go on doing so, or the cells slip under the wrong
  // headings.
  const bool runPalette = palettes && options.palette != nullptr;
  if (runPalette) {
    const std::vector<uint32_t> colours = paletteColours(options.palette->entries);
    // The table of names is indexed by the enum's value. Here the options tell the source, while
    // in a row paletteSourceOf tells it for that image.
    const PaletteSourceName& source = kPaletteSourceNames[static_cast<size_t>(
        options.sharedPalette ? PaletteSource::kShared : PaletteSource::kGiven)];
    total("Palette", swatch(colours) + paletteWords(colours, source, options));
  }
  html += "</table>\n";

  html += "<table id=\"images\">\n<thead><tr><th>Image</th><th>Source · Preview</th>" +
          std::string(palettes && !runPalette ? "<th>Palette</th>" : "") +
          "<th>Compression</th><th>Plain bytes</th><th>Written bytes</th><th>Ratio</th><th>Max error</th>"
          "<th>PSNR (dB)</th><th>Budget</th></tr></thead>\n<tbody>\n";
  for (const FileRecord& record : records) {
    if (record.failed || record.skipped) continue;
    const ConvertedFile& converted = record.converted;
    const uint64_t plain = converted.plainBytes;
    const uint64_t written = converted.arrayBytes;
    html += record.overBudget ? "<tr class=\"over\">" : "<tr>";
    html += cell(breakableAtSlashes(escaped(record.input->relative)) + "<br><small>" + std::to_string(converted.width) + "×" +
                 std::to_string(converted.height) + "</small>",
                 {}, "name");
    // Built without cell() and without a key. It has no text either, so a click on its heading
    // compares equal strings and leaves the rows in their order.
    html += "<td class=\"pics\">" + picture(record.sourcePng, record, "source") +
            picture(record.previewPng, record, "preview") + "</td>";
    if (palettes && !runPalette) {
      const std::vector<uint32_t>& colours = converted.palette;
      // The key is the number of entries, so this column sorts by palette size.
      html += cell(swatch(colours) + "<small>" + paletteWords(colours, paletteSourceOf(converted, options), options) +
                       "</small>",
                   number(colours.size()), "palette");
    }
    html += cell(escaped(converted.coding.title) + "<br><small>-c " + escaped(converted.coding.choice) + " (" +
                 (isLvglKind(options.kind) ? "method " : "code ") + converted.coding.code + ")</small>");
    html += cell(number(plain), number(plain), "n");
    html += cell(number(written), number(written), "n");
    // The key has four decimals where the text has two: 2.0010 and 2.0040 both show "2.00" and
    // still sort apart. A row with nothing written sorts lowest.
    html += cell(ratioText(plain, written), written == 0 ? "0" : fixed(double(plain) / double(written), 4), "n");
    html += cell(std::to_string(record.maxError), std::to_string(record.maxError), "n");
    // An infinite PSNR means no error at all. Its text is no number, so the key 1e9 places it
    // above the finite values.
    html += std::isinf(record.psnr) ? cell("exact", "1e9", "n") : cell(fixed(record.psnr, 2), fixed(record.psnr, 4), "n");
    const auto [budgetText, budgetKey] = budgetCell(record);
    html += cell(budgetText, budgetKey, "budget");
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>\n";

  // The heading and list are left out when nothing failed. Paths and causes can both carry file
  // names, so both are escaped.
  if (totals.failed > 0) {
    html += "<h2 class=\"failed\">Failed</h2>\n<ul id=\"failed\">\n";
    for (const FileRecord& record : records) {
      if (record.failed) html += "<li>" + escaped(record.input->path) + ": " + escaped(record.cause) + "</li>\n";
    }
    html += "</ul>\n";
  }
  // A first click sorts upwards, the next downwards, with the direction kept on the heading. Keys
  // compare as numbers when both begin with one, so "9.png" comes before "10.png", and otherwise
  // as text. appendChild moves a row that is already in the table, so none is doubled.
  html +=
      "<script>\n"
      "document.querySelectorAll('#images th').forEach((th, i) => th.onclick = () => {\n"
      "  const body = th.closest('table').tBodies[0], key = r => r.cells[i].dataset.v ?? r.cells[i].textContent;\n"
      "  const up = th.dataset.up !== '1'; th.dataset.up = up ? '1' : '0';\n"
      "  [...body.rows].sort((a, b) => { const x = key(a), y = key(b), n = parseFloat(x) - parseFloat(y);\n"
      "    return (isNaN(n) ? x.localeCompare(y) : n) * (up ? 1 : -1); }).forEach(r => body.appendChild(r));\n"
      "});\n</script>\n</body>\n</html>\n";
  return html;
}

}  // namespace cli
