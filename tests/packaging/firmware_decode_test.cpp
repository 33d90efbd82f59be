/* Every output `pixorant convert` writes, decoded as firmware decodes it:
   each format with each compression it accepts (none, rle with every count
   width, srle, flagged) in both byte orders, converted as raw data and
   record (-k bin) from the real-client test images, then decoded through
   Pixorant_DecodeImage by decode_check.c, once linked against libvantrel and
   once compiled with the codec's sources, and compared with the plain
   conversion of the same image, format and byte order. The layout a
   record's attributes must carry comes from the code the manifest names
   (files[].compression.code) and the format and compression rows. */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client_support.h"
#include "compression_choice.h"
#include "compression_table.h"
#include "fixtures.h"
#include "format_table.h"
#include "record_attributes.h"

namespace {

using namespace client_support;

/* Bits of each 32-bit value the coding does not carry (docs/formats.md). */
uint32_t lostBits(const CompressionRow& written) {
  if (std::string_view(written.coding) != "flagged") return 0;
  return written.countBytes == 2 ? 0x01000000u : 0x00010000u;
}

struct Conversion {
  std::string name;    /* of its output directory */
  std::string options; /* -c ... */
};

/* Every --compress choice the format accepts, none first. */
std::vector<Conversion> conversionsOf(const FormatRow& format) {
  std::vector<Conversion> conversions;
  for (const cli::Compression compression : cli::kCompressionChoices) {
    if (compression == cli::kAutoCompression) continue;
    const bool counted = compression == cli::kCountedCompression;
    for (int countBytes = counted ? 1 : 0; countBytes <= (counted ? 4 : 0); ++countBytes) {
      if (cli::chooseCodes(format.code, compression, countBytes).rows.empty()) continue;
      const std::string choice = cli::compressionName(compression);
      conversions.push_back({choice + (counted ? std::to_string(countBytes) : ""),
                             "-c " + choice + (counted ? " --count-bytes " + std::to_string(countBytes) : "")});
    }
  }
  return conversions;
}

TEST(FirmwareDecode, EveryConversionDecodesThroughItsRecord) {
  TempDir dir;
  std::string cases;
  int conversions = 0;
  for (const FormatRow& format : kFormatRows) {
    const std::string input = dir.file(std::string("in/") + format.name);
    ASSERT_EQ(runShell("mkdir -p " + quoted(input)), 0);
    for (const TestImage& image : kImages) writeBytes(input + "/" + image.name + ".bmp", inputFor(format.code, image));
    for (const bool little : {false, true}) {
      const std::string endian = little ? "little" : "big";
      std::string reference;
      for (const Conversion& conversion : conversionsOf(format)) {
        const std::string out = dir.file(std::string("out/") + format.name + "/" + endian + "/" + conversion.name);
        ASSERT_EQ(runShell("mkdir -p " + quoted(out)), 0);
        std::string command = quoted(PIXORANT_PROGRAM) + " convert -q -k bin -f " + format.name + " " +
                              conversion.options + " --endian " + endian + " --manifest " + quoted(out + ".json") +
                              " -o " + quoted(out);
        for (const std::string& jobs : testJobsArgs()) command += " " + jobs;
        command += " " + quoted(input) + " > " + quoted(out + ".log") + " 2>&1";
        ASSERT_EQ(runShell(command), 0) << command << "\n" << readText(out + ".log");
        ++conversions;
        if (reference.empty()) reference = out;
        const nlohmann::json manifest = nlohmann::json::parse(readText(out + ".json"));
        for (const nlohmann::json& file : manifest.at("files")) {
          const std::string code = file.at("compression").at("code");
          const int row = compressionCodeRow(code);
          ASSERT_GE(row, 0) << code;
          ASSERT_TRUE(acceptsCode(format, row)) << format.name << " " << code;
          const CompressionRow& written = kCompressionRows[writtenCodeRow(format, row)];
          const std::string relative = file.at("relative");
          const std::string stem = relative.substr(0, relative.rfind('.'));
          char numbers[64];
          std::snprintf(numbers, sizeof numbers, " %d %08x %08x\n", little ? 1 : 0,
                        record_attributes::layoutOf(written, little), lostBits(written));
          cases += out + "/" + stem + ".bin " + out + "/" + stem + ".info.bin " + reference + "/" + stem + ".bin " +
                   reference + "/" + stem + ".info.bin" + numbers;
        }
      }
    }
  }
  {
    std::ofstream list(dir.file("cases.txt"), std::ios::binary);
    list << cases;
  }
  for (const char* check : {DECODE_CHECK_LINKED, DECODE_CHECK_SOURCES}) {
    const std::string log = dir.file("check.log");
    EXPECT_EQ(runShell(quoted(check) + " " + quoted(dir.file("cases.txt")) + " > " + quoted(log) + " 2>&1"), 0)
        << check << "\n" << readText(log);
    std::printf("%d conversions; %s: %s", conversions, check, readText(log).c_str());
  }
}

}  // namespace
