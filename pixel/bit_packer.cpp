/* BitPacker: a byte accumulator with a per-row window check. */
#include "bit_packer.h"

#include "image_class.h"

namespace {

// Packs narrowed values into bytes, with all state in the caller's BitPacker. startPacking sets
// the direction, startRow opens each row's window, and putValue stores completed bytes; startRow
// and finishPacking store a partial one. Pending bits show only as position differing from
// startPosition.
bool partlyBuilt(const BitPacker& packer) { return packer.position != packer.startPosition; }

bool outsideWindow(const BitPacker& packer) {
  return packer.out == nullptr || packer.out >= packer.windowEnd;
}

}  // namespace

void startPacking(BitPacker& packer, int32_t sourceBits, int32_t targetBits, BitOrder order) {
  const bool little = order == BitOrder::kLittle;
  // For 4 bits, big order runs from position 4 to 0 and little order from 0 to 4; for 8 bits start
  // and last are both 0, so each value completes a byte.
  packer.startPosition = little ? 0 : 8 - targetBits;
  packer.step = little ? targetBits : -targetBits;
  packer.lastPosition = little ? 8 - targetBits : 0;
  packer.position = packer.startPosition;
  packer.sourceBits = sourceBits;
  packer.targetBits = targetBits;
  packer.accumulator = 0;
  packer.out = nullptr;
  packer.windowEnd = nullptr;
}

int startRow(BitPacker& packer, uint8_t* rowStart, uint8_t* windowEnd) {
  int code = kResultOk;
  // The partial byte belongs to the previous row, so it is stored before out and windowEnd change.
  // On 1041 it is dropped, yet the new row still opens.
  if (partlyBuilt(packer)) {
    if (outsideWindow(packer)) {
      code = kResultRowPastWindow;
    } else {
      *packer.out = packer.accumulator;
    }
  }
  packer.position = packer.startPosition;
  packer.accumulator = 0;
  packer.out = rowStart;
  packer.windowEnd = windowEnd;
  return code;
}

int putValue(BitPacker& packer, uint32_t value) {
  const uint32_t narrowed = rescaleBits(value, packer.sourceBits, packer.targetBits);
  packer.accumulator = static_cast<uint8_t>(packer.accumulator | (narrowed << packer.position));
  if (packer.position != packer.lastPosition) {
    packer.position += packer.step;
    return kResultOk;
  }
  if (outsideWindow(packer)) return kResultRowPastWindow;
  *packer.out++ = packer.accumulator;
  packer.accumulator = 0;
  packer.position = packer.startPosition;
  return kResultOk;
}

int finishPacking(BitPacker& packer, int code) {
  // An earlier failure is passed through and its partial byte discarded.
  if (partlyBuilt(packer) && code == kResultOk) {
    if (outsideWindow(packer)) {
      code = kResultRowPastWindow;
    } else {
      *packer.out = packer.accumulator;
    }
  }
  packer.position = packer.startPosition;
  packer.accumulator = 0;
  return code;
}
