/* Run-record printers for Vantrel streams and the flagged-run coder. */
#include "run_records.h"

#include <cstddef>

#include "sample_order.h"

namespace {

constexpr uint32_t kRecordsPerLine = 10;

// Shared body of the printRunRecords functions. With length 11, countBytes 1 and kSampleOrder32 a
// record takes 5 bytes, so two records are printed, the last byte is left alone and 10 is
// returned.
uint32_t printRecords(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                      int byteOrder, const SampleOrder& layout) {
  if (stream == nullptr || countBytes < 1 || countBytes > 4) return 0;
  // A byteOrder other than 0 selects the second row, not just the value 1.
  const uint8_t* order = layout.order[byteOrder == 0 ? 0 : 1];
  const uint32_t recordBytes = layout.storedBytes + static_cast<uint32_t>(countBytes);
  uint32_t position = 0;
  uint32_t onLine = 0;
  /* A trailing partial record is never read: the stream is walked in whole records. */
  while (length - position >= recordBytes) {
    const uint8_t* record = stream + position;
    for (uint32_t i = 0; i < layout.printedBytes; ++i) out.item(record[order[i]]);
    // The count begins at storedBytes, not printedBytes: kSampleOrder24 stores four bytes but
    // prints three, and the unprinted one must not be taken for a count byte.
    for (uint32_t i = layout.storedBytes; i < recordBytes; ++i) out.item(record[i]);
    position += recordBytes;
    if (++onLine == kRecordsPerLine) {
      out.text("\n\t");
      onLine = 0;
    }
  }
  return position;
}

/* Flagged runs: four items per value, one of them cut to seven bits whose
   eighth bit marks a single pixel (no count follows); a run carries its
   count, most significant byte first. */
struct FlaggedLayout {
  // Right shift that brings the bits of item i down into its low byte.
  uint8_t shift[4];
  uint32_t flagItem;
  uint32_t countBytes;
  uint32_t largestRun;
};

// Item 1 takes bits 17-23 and leaves out bit 16. The value 0x12345678 as a single pixel prints
// 0x12, 0x9a, 0x56, 0x78; as a run its second item is 0x1a.
constexpr FlaggedLayout kFlagged8{{24, 17, 8, 0}, 1, 1, 0xFF};
// The flag sits in item 0 here, which takes bits 25-31 and leaves out bit 24. Two count bytes set
// the limit of 0xFFFF.
constexpr FlaggedLayout kFlagged16{{25, 16, 8, 0}, 0, 2, 0xFFFF};

uint32_t sampleValue(const uint8_t* pixels, uint32_t k) {
  const uint8_t* u = pixels + static_cast<size_t>(k) * 4;
  // The stored bytes 34 12 78 56 (hex) give 0x12345678.
  return static_cast<uint32_t>(u[1]) << 24 | static_cast<uint32_t>(u[0]) << 16 |
         static_cast<uint32_t>(u[3]) << 8 | u[2];
}

uint32_t printFlaggedRecord(uint32_t value, uint32_t count, const FlaggedLayout& layout,
                            TextOut& out) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t item = value >> layout.shift[i];
    if (i == layout.flagItem) {
      item &= 0x7F;
      if (count == 1) item |= 0x80;
    }
    out.item(static_cast<uint8_t>(item));
  }
  if (count == 1) return 4;
  // The test decrements before the body runs, so the unsigned index ends at 0 without wrapping
  // inside it. A count of 0x0102 prints as 0x01, 0x02.
  for (uint32_t i = layout.countBytes; i-- > 0;) out.item(static_cast<uint8_t>(count >> (8 * i)));
  return 4 + layout.countBytes;
}

// Invariant of the loop: pending samples equal to current are still unwritten, and whenever
// pending is 0, current already holds the next sample.
uint32_t printFlaggedRuns(const uint8_t* pixels, uint32_t length, uint32_t lineWidth,
                          TextOut& out, const FlaggedLayout& layout) {
  if (pixels == nullptr || length < 4 || lineWidth == 0) return 0;
  const uint32_t samples = length / 4;
  uint32_t current = sampleValue(pixels, 0);
  uint32_t pending = 0;
  uint32_t items = 0;
  for (uint32_t k = 0; k < samples; ++k) {
    const uint32_t value = sampleValue(pixels, k);
    const bool more = k + 1 < samples;
    if (value == current) {
      // The count field is full. As kFlagged8, 300 equal samples in one line become a run of 255
      // and a run of 45.
      if (++pending == layout.largestRun) {
        items += printFlaggedRecord(current, pending, layout, out);
        pending = 0;
        // Without this, a different next sample would reach the else branch with pending at 0 and
        // print a record with count 0.
        if (more) current = sampleValue(pixels, k + 1);
      }
    } else {
      items += printFlaggedRecord(current, pending, layout, out);
      current = value;
      pending = 1;
    }
    if ((k + 1) % lineWidth == 0) {
      // Runs end with the line. Pending is 0 here when the line's last sample just filled a
      // record.
      if (pending > 0) items += printFlaggedRecord(current, pending, layout, out);
      out.format(" /* end of line:%u */\n\t", (k + 1) / lineWidth);
      if (more) current = sampleValue(pixels, k + 1);
      pending = 0;
    }
  }
  /* A last line shorter than lineWidth still gets its run written. */
  if (pending > 0) items += printFlaggedRecord(current, pending, layout, out);
  return items;
}

}  // namespace

uint32_t printRunRecords32(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                           int byteOrder) {
  return printRecords(stream, length, out, countBytes, byteOrder, kSampleOrder32);
}

uint32_t printRunRecords24(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                           int byteOrder) {
  return printRecords(stream, length, out, countBytes, byteOrder, kSampleOrder24);
}

uint32_t printRunRecordsUnit24(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes, int byteOrder) {
  return printRecords(stream, length, out, countBytes, byteOrder, kSampleOrderUnit24);
}

uint32_t printRunRecords16(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                           int byteOrder) {
  return printRecords(stream, length, out, countBytes, byteOrder, kSampleOrder16);
}

uint32_t printRunRecords8(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes) {
  // One-byte samples have nothing to reorder; both rows of kSampleOrder8 are the same.
  return printRecords(stream, length, out, countBytes, 0, kSampleOrder8);
}

uint32_t printFlaggedRuns8(const uint8_t* pixels, uint32_t length, uint32_t lineWidth,
                           TextOut& out) {
  return printFlaggedRuns(pixels, length, lineWidth, out, kFlagged8);
}

uint32_t printFlaggedRuns16(const uint8_t* pixels, uint32_t length, uint32_t lineWidth,
                            TextOut& out) {
  return printFlaggedRuns(pixels, length, lineWidth, out, kFlagged16);
}
