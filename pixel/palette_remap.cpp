/* Remapping: each pixel to the nearest entry in the quantiser's space,
   straight, through an ordered pattern, or with its error diffused, and
   the indices packed for the palette format. */
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "colour_metric.h"
#include "error_diffusion.h"
#include "nearest_memo.h"
#include "palette_quantiser.h"
#include "pixel_support.h"

namespace {

using colour_metric::Point;
using PointErrors = error_diffusion::ErrorRows<4>;

/* Alpha 0 with a colour: no pixel is taken as it. */
constexpr uint32_t kNoColour = 0x00FFFFFFu;

/* Thresholds 0..15, each once, neighbours far apart in value. */
constexpr uint8_t kBayer4x4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr bool bayerHoldsEachThresholdOnce() {
  uint32_t seen = 0;
  for (const auto& row : kBayer4x4) {
    for (const uint8_t t : row) seen |= 1u << t;
  }
  return seen == 0xFFFF;
}
static_assert(bayerHoldsEachThresholdOnce());

uint32_t argbOf(const RasterColor& c) {
  return (static_cast<uint32_t>(c.alpha & 0xFF) << 24) | (static_cast<uint32_t>(c.red & 0xFF) << 16) |
         (static_cast<uint32_t>(c.green & 0xFF) << 8) | static_cast<uint32_t>(c.blue & 0xFF);
}

/* The whole square root, by Newton's method on integers. */
int32_t squareRoot(int32_t value) {
  if (value <= 0) return 0;
  int64_t root = value;
  int64_t next = (root + 1) / 2;
  while (next < root) {
    root = next;
    next = (root + value / root) / 2;
  }
  return static_cast<int32_t>(root);
}

/* The ordered pattern's reach: the median distance from an entry to its
   nearest other one, so that the pattern spans about one step between
   entries. */
int32_t patternSpan(const std::vector<Point>& points) {
  if (points.size() < 2) return 0;
  std::vector<int32_t> nearest;
  for (size_t i = 0; i < points.size(); ++i) {
    int32_t best = INT32_MAX;
    for (size_t j = 0; j < points.size(); ++j) {
      if (j != i) best = std::min(best, colour_metric::distance(points[i], points[j]));
    }
    nearest.push_back(best);
  }
  const auto middle = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
  std::nth_element(nearest.begin(), middle, nearest.end());
  return squareRoot(*middle);
}

/* A target inside the space: alpha 0..255, each X within the alpha. */
Point clampedPoint(Point p) {
  p.x[3] = std::clamp(p.x[3], 0, 255);
  for (size_t c = 0; c < 3; ++c) p.x[c] = std::clamp(p.x[c], -p.x[3], p.x[3]);
  return p;
}

/* The memo's search: the nearest entry of a taken colour. */
struct ColourSearch {
  const colour_metric::NearestEntries* entries;
  int32_t operator()(uint32_t colour, int32_t hint) const {
    return entries->nearest(colour_metric::pointOf(colour), hint);
  }
};

class Remapper {
 public:
  Remapper(const Palette& palette, DitherChoice dither, int32_t width)
      : keepAlpha_(palette.target.precision.keepsAlpha()),
        background_(palette.target.background),
        points_(pointsOf(palette)),
        search_(points_),
        memo_(ColourSearch{&search_}, kNoColour),
        strength_(dither.strengthUnits()),
        ordered_(dither.mode == Dither::kOrdered && strength_ > 0),
        span_(ordered_ ? patternSpan(points_) : 0) {
    for (size_t e = 0; e < palette.entries.size(); ++e) {
      entries_.push_back({argbOf(palette.entries[e]), static_cast<int32_t>(e)});
    }
    std::sort(entries_.begin(), entries_.end());
    if (dither.diffuses()) {
      errors_.emplace(*error_diffusion::kernelOf(dither.mode), strength_, width);
      for (size_t e = 0; e < points_.size(); ++e) {
        const int32_t clearance = search_.clearance(static_cast<int32_t>(e));
        reach_.push_back(clearance == INT32_MAX ? INT32_MAX / 2
                                                : squareRoot(clearance) * error_diffusion::kFraction / 2);
      }
    }
  }
  Remapper(const Remapper&) = delete;
  Remapper& operator=(const Remapper&) = delete;

  /* The indices of row y (pixelSize 3 or 4 bytes a pixel) into indices. */
  void row(const uint8_t* pixels, int32_t pixelSize, int32_t y, int32_t width, uint8_t* indices) {
    if (errors_) errors_->startRow(y);
    int32_t previous = -1;
    for (int32_t k = 0; k < width; ++k) {
      const int32_t x = errors_ ? errors_->column(k) : k;
      const uint8_t* p = pixels + static_cast<int64_t>(x) * pixelSize;
      const uint32_t alpha = pixelSize == 4 ? p[3] : 255;
      const uint32_t colour = colour_metric::takenColour(p[0], p[1], p[2], alpha, keepAlpha_, background_);
      int32_t index;
      if (alpha == 0 || (!errors_ && !ordered_)) {
        index = memo_.lookup(colour, previous);
      } else if ((index = entryOf(colour)) >= 0) {
        /* a colour the palette holds is drawn as it is: flat areas stay flat */
      } else if (ordered_) {
        index = search_.nearest(patterned(colour_metric::pointOf(colour), x, y), previous);
      } else {
        index = diffused(colour_metric::pointOf(colour), x, previous);
      }
      indices[x] = static_cast<uint8_t>(index);
      previous = index;
    }
  }

 private:
  /* The index of the entry that is exactly this colour, or -1. */
  int32_t entryOf(uint32_t colour) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), std::pair<uint32_t, int32_t>{colour, -1});
    return at != entries_.end() && at->first == colour ? at->second : -1;
  }

  static std::vector<Point> pointsOf(const Palette& palette) {
    std::vector<Point> points;
    for (const RasterColor& entry : palette.entries) points.push_back(colour_metric::pointOf(argbOf(entry)));
    return points;
  }

  /* The pattern moves every X alike, in proportion to the alpha: about
     span / sqrt(3) across the 16 thresholds (37/64 ~ 1/sqrt(3)). */
  Point patterned(Point p, int32_t x, int32_t y) const {
    const int64_t threshold = 2 * kBayer4x4[y & 3][x & 3] - 15;
    const int64_t shift = threshold * span_ * 37 * strength_ * p.x[3];
    const int64_t divisor = int64_t{32} * 64 * DitherChoice::kStrengthOne * 255;
    const int32_t offset = static_cast<int32_t>(shift >= 0 ? (shift + divisor / 2) / divisor
                                                           : -((-shift + divisor / 2) / divisor));
    for (size_t c = 0; c < 3; ++c) p.x[c] += offset;
    return clampedPoint(p);
  }

  int32_t diffused(const Point& point, int32_t x, int32_t hint) {
    constexpr int32_t kFraction = error_diffusion::kFraction;
    PointErrors::Values target = errors_->take(x, point.x);
    target[3] = std::clamp(target[3], 0, 255 * kFraction);
    for (size_t c = 0; c < 3; ++c) target[c] = std::clamp(target[c], -target[3], target[3]);
    Point wanted;
    for (size_t c = 0; c < 4; ++c) wanted.x[c] = colour_metric::roundedQuotient(target[c], kFraction);
    const int32_t index = search_.nearest(wanted, hint);
    /* An error past half the way to the entry's nearest neighbour is an
       edge, not a gradient between entries: passed on whole it would
       streak; clipped, gradients still dither. */
    const int32_t reach = reach_[static_cast<size_t>(index)];
    PointErrors::Values error;
    for (size_t c = 0; c < 4; ++c) {
      error[c] = std::clamp(target[c] - points_[static_cast<size_t>(index)].x[c] * kFraction, -reach, reach);
    }
    errors_->pass(x, error);
    return index;
  }

  bool keepAlpha_;
  int32_t background_;
  std::vector<Point> points_;
  colour_metric::NearestEntries search_;
  NearestEntryMemo<ColourSearch> memo_;
  int32_t strength_;
  bool ordered_;
  int32_t span_;
  std::optional<PointErrors> errors_;
  std::vector<int32_t> reach_;                        /* per entry: the largest error passed on, 1/kFraction units */
  std::vector<std::pair<uint32_t, int32_t>> entries_; /* each entry's colour and index, by colour */
};

}  // namespace

Result remapPalettePixels(const Raster& source, const Palette& palette, DitherChoice dither, int32_t format,
                          uint8_t* out, int32_t& written) {
  written = 0;
  const int32_t pixelSize = source.bitsPerPixel == 32 ? 4 : source.bitsPerPixel == 24 ? 3 : 0;
  if (pixelSize == 0) return failure(kMsgUnsupportedColorFormat);
  const FormatRow* row = formatInfo(format);
  if (row == nullptr || row->group != kGroupPalette) return failure(kMsgUnsupportedConvertFormat);
  if (palette.entries.size() > static_cast<size_t>(row->paletteEntries)) return failure(kResultRefused);
  const int32_t width = source.width;
  const int32_t height = source.height;
  if (width <= 0 || height <= 0) return {};
  if (palette.entries.empty() || bytes::checkedProduct(width, height) > INT32_MAX) return failure(kResultRefused);
  if (!source.holdsRows(static_cast<int64_t>(width) * pixelSize, true) || out == nullptr) {
    return failure(kMsgFileSizeSmall);
  }
  Remapper remapper(palette, dither, width);
  std::vector<uint8_t> indices(static_cast<size_t>(width));
  pixel_support::IndexRowPacker packer(row->indexBits, out);
  for (int32_t y = 0; y < height; ++y) {
    remapper.row(source.row(y), pixelSize, y, width, indices.data());
    for (const uint8_t index : indices) packer.put(index);
    packer.endRow();
  }
  written = static_cast<int32_t>(packer.end() - out);
  return {};
}
