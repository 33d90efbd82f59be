/* The histogram and the palette: exact colours when they fit, else boxes
   cut where they lose the most variance, refined by k-means, every entry
   held at the target's precision. */
#include "palette_quantiser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "channel_levels.h"
#include "colour_metric.h"

namespace {

using colour_metric::Point;

/* Alpha 0 with a colour: takenColour never gives it. */
constexpr uint32_t kNoColour = 0x00FFFFFFu;
static_assert(colour_metric::takenColour(0xFF, 0xFF, 0xFF, 0, true, -1) != kNoColour);

constexpr int32_t kDimensions = 4;
constexpr std::array<int32_t, kDimensions> kDimensionWeights = {1, 1, 1, colour_metric::kAlphaWeight};
/* Coordinates run from -255 to 255 (A from 0). */
constexpr int32_t kCoordinateOffset = 255;
constexpr int32_t kCoordinateValues = 511;

/* k-means stops when a round gains less than 1/kSettled of the error, or
   after kRounds rounds. */
constexpr int32_t kRounds = 12;
constexpr double kSettled = 2000.0;

size_t slotOf(uint32_t colour, size_t mask) {
  return static_cast<size_t>((colour * uint64_t{0x9E3779B97F4A7C15}) >> 32) & mask;
}

/* Sorts by the 32-bit key keyOf(item) gives, least significant byte
   first (a byte all keys share takes no pass). */
template <typename Item, typename Key>
void radixSort(std::vector<Item>& items, Key keyOf) {
  std::vector<Item> spare(items.size());
  for (int32_t shift = 0; shift < 32; shift += 8) {
    std::array<size_t, 257> start = {};
    for (const Item& item : items) ++start[((keyOf(item) >> shift) & 0xFF) + 1];
    if (std::find(start.begin() + 1, start.end(), items.size()) != start.end()) continue;
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const Item& item : items) spare[start[(keyOf(item) >> shift) & 0xFF]++] = item;
    items.swap(spare);
  }
}

bool validTarget(const PaletteTarget& target) {
  const PalettePrecision& p = target.precision;
  const auto bits = [](int32_t b) { return b >= 1 && b <= 8; };
  return target.colours >= 1 && target.colours <= 256 && bits(p.redBits) && bits(p.greenBits) && bits(p.blueBits) &&
         p.alphaBits >= 0 && p.alphaBits <= 8 && target.background >= -1 && target.background <= 0xFFFFFF;
}

uint32_t argbOf(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

/* The colour as the precision holds it: each channel the nearest value its
   bits show (the alpha first; an alpha that holds as 0 is the transparent
   colour). */
uint32_t heldColour(uint32_t colour, const PalettePrecision& precision) {
  using channel_levels::nearestShown;
  uint32_t alpha = 255;
  if (precision.keepsAlpha()) {
    alpha = nearestShown(static_cast<int32_t>(colour >> 24), precision.alphaBits);
    if (alpha == 0) return 0;
  }
  return argbOf(alpha, nearestShown(static_cast<int32_t>((colour >> 16) & 0xFF), precision.redBits),
                nearestShown(static_cast<int32_t>((colour >> 8) & 0xFF), precision.greenBits),
                nearestShown(static_cast<int32_t>(colour & 0xFF), precision.blueBits));
}

int64_t roundedQuotient(int64_t value, int64_t divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

using Sums = std::array<int64_t, kDimensions>;

/* The held colour nearest the mean of points (sums over weight): the mean
   alpha held, then each colour channel whose point at that alpha is the
   mean X, held. neverTransparent: an alpha that holds as 0 becomes the lowest
   alpha above it (the transparent entry is another one). */
uint32_t heldMean(const Sums& sum, uint64_t weight, const PalettePrecision& precision, bool neverTransparent) {
  using channel_levels::nearestShown;
  const int64_t w = static_cast<int64_t>(weight);
  int32_t alpha = 255;
  if (precision.keepsAlpha()) {
    alpha = nearestShown(static_cast<int32_t>(std::clamp<int64_t>(roundedQuotient(sum[3], w), 0, 255)),
                         precision.alphaBits);
    if (alpha == 0) {
      if (!neverTransparent) return 0;
      alpha = channel_levels::shownValue(1, precision.alphaBits);
    }
  }
  /* X = (2C - 255) * alpha / 255, so C = (X * 255 / alpha + 255) / 2 */
  const auto channel = [&](int32_t d, int32_t bits) {
    const int64_t value = roundedQuotient(sum[d] * 255 + int64_t{255} * alpha * w, int64_t{2} * alpha * w);
    return static_cast<uint32_t>(nearestShown(static_cast<int32_t>(std::clamp<int64_t>(value, 0, 255)), bits));
  };
  return argbOf(static_cast<uint32_t>(alpha), channel(0, precision.redBits), channel(1, precision.greenBits),
                channel(2, precision.blueBits));
}

/* The quantiser's input: each distinct colour, or when there are more
   than kCellLimit, each group of colours alike in their top bits, as the
   mean of its points, its count and the sums of its points (the means of
   any union of cells are then exact). */
struct Cells {
  std::vector<uint32_t> keys; /* the colour, or the group's top bits (alpha 0 never shares) */
  std::vector<Point> points;
  std::vector<uint64_t> weights;
  std::vector<Sums> sums;
};

constexpr size_t kCellLimit = size_t{1} << 14;

/* Palettes of at most this many entries are made with and without an entry
   kept for alpha-0 pixels. */
constexpr int32_t kDearEntries = 4;

Cells cellsOf(const std::vector<ColourHistogram::Count>& counts) {
  Cells cells;
  for (const ColourHistogram::Count& c : counts) {
    const Point p = colour_metric::pointOf(c.colour);
    Sums sum;
    for (size_t d = 0; d < kDimensions; ++d) sum[d] = static_cast<int64_t>(c.count) * p.x[d];
    cells.keys.push_back(c.colour);
    cells.points.push_back(p);
    cells.weights.push_back(c.count);
    cells.sums.push_back(sum);
  }
  return cells;
}

/* The cells grouped by the top 8 - dropped bits of each channel, in the
   order of their first cell. The transparent colour (0) stays alone: every
   other key gets the lowest alpha bit. */
Cells grouped(const Cells& cells, int32_t dropped) {
  const uint32_t mask = (0xFFu << dropped) & 0xFFu;
  const uint32_t keep = mask * 0x01010101u;
  size_t size = 1;
  while (size < cells.keys.size() * 2) size *= 2;
  std::vector<uint32_t> slotKeys(size, kNoColour);
  std::vector<int32_t> slotCells(size, 0);
  Cells out;
  for (size_t i = 0; i < cells.keys.size(); ++i) {
    const uint32_t key = cells.keys[i] == 0 ? 0 : (cells.keys[i] & keep) | 0x01000000u;
    size_t slot = slotOf(key, size - 1);
    while (slotKeys[slot] != kNoColour && slotKeys[slot] != key) slot = (slot + 1) & (size - 1);
    if (slotKeys[slot] == kNoColour) {
      slotKeys[slot] = key;
      slotCells[slot] = static_cast<int32_t>(out.keys.size());
      out.keys.push_back(key);
      out.weights.push_back(0);
      out.sums.push_back({});
    }
    const size_t cell = static_cast<size_t>(slotCells[slot]);
    out.weights[cell] += cells.weights[i];
    for (size_t d = 0; d < kDimensions; ++d) out.sums[cell][d] += cells.sums[i][d];
  }
  for (size_t cell = 0; cell < out.keys.size(); ++cell) {
    Point p;
    for (size_t d = 0; d < kDimensions; ++d) {
      p.x[d] = static_cast<int32_t>(roundedQuotient(out.sums[cell][d], static_cast<int64_t>(out.weights[cell])));
    }
    out.points.push_back(p);
  }
  return out;
}

/* A box of cells, order[begin, end), and its weighted sums. */
struct Box {
  int32_t begin;
  int32_t end;
  uint64_t weight;
  Sums sum;
  std::array<double, kDimensions> error; /* weighted squared error about the mean, per dimension */
  double totalError;
};

class Quantiser {
 public:
  Quantiser(const Cells& cells, const PaletteTarget& target, bool reserveTransparent)
      : cells_(cells), target_(target), reserve_(reserveTransparent) {}

  /* The entries' colours (possibly some alike). */
  std::vector<uint32_t> run() {
    std::vector<uint32_t> colours = initialEntries();
    refine(colours);
    return colours;
  }
  /* The cells' weighted squared error with the entries run() gave. */
  double error() const { return error_; }

 private:
  Box boxOf(int32_t begin, int32_t end) const {
    Box box = {begin, end, 0, {}, {}, 0.0};
    std::array<int64_t, kDimensions> squares = {};
    for (int32_t k = begin; k < end; ++k) {
      const size_t i = static_cast<size_t>(order_[static_cast<size_t>(k)]);
      const uint64_t w = cells_.weights[i];
      box.weight += w;
      for (int32_t d = 0; d < kDimensions; ++d) {
        const int64_t x = cells_.points[i].x[static_cast<size_t>(d)];
        box.sum[static_cast<size_t>(d)] += static_cast<int64_t>(w) * x;
        squares[static_cast<size_t>(d)] += static_cast<int64_t>(w) * x * x;
      }
    }
    const double weight = static_cast<double>(box.weight);
    for (size_t d = 0; d < kDimensions; ++d) {
      const double s = static_cast<double>(box.sum[d]);
      box.error[d] = kDimensionWeights[d] * (static_cast<double>(squares[d]) - s * (s / weight));
      box.totalError += box.error[d];
    }
    return box;
  }

  /* Cuts the box where the two halves keep the least squared error, across
     the dimension in which it spreads most; false when all its cells lie
     on one value there (no cut). */
  bool split(const Box& box, std::pair<Box, Box>& halves) {
    size_t dim = 0;
    for (size_t d = 1; d < kDimensions; ++d) {
      if (box.error[d] > box.error[dim]) dim = d;
    }
    int32_t low = kCoordinateValues, high = -1;
    for (int32_t k = box.begin; k < box.end; ++k) {
      const size_t i = static_cast<size_t>(order_[static_cast<size_t>(k)]);
      const int32_t v = cells_.points[i].x[dim] + kCoordinateOffset;
      const int64_t w = static_cast<int64_t>(cells_.weights[i]);
      bucketWeight_[static_cast<size_t>(v)] += static_cast<uint64_t>(w);
      for (size_t d = 0; d < kDimensions; ++d) bucketSum_[static_cast<size_t>(v)][d] += w * cells_.points[i].x[d];
      low = std::min(low, v);
      high = std::max(high, v);
    }
    /* Least error kept = most of the sums' squares over the weights. */
    uint64_t leftWeight = 0;
    Sums left = {};
    double bestGain = -1.0;
    int32_t cut = low;
    for (int32_t v = low; v < high; ++v) {
      leftWeight += bucketWeight_[static_cast<size_t>(v)];
      for (size_t d = 0; d < kDimensions; ++d) left[d] += bucketSum_[static_cast<size_t>(v)][d];
      if (leftWeight == 0 || leftWeight == box.weight) continue;
      const double wl = static_cast<double>(leftWeight), wr = static_cast<double>(box.weight - leftWeight);
      double gain = 0.0;
      for (size_t d = 0; d < kDimensions; ++d) {
        const double sl = static_cast<double>(left[d]), sr = static_cast<double>(box.sum[d] - left[d]);
        gain += kDimensionWeights[d] * (sl * (sl / wl) + sr * (sr / wr));
      }
      if (gain > bestGain) {
        bestGain = gain;
        cut = v;
      }
    }
    for (int32_t v = low; v <= high; ++v) {
      bucketWeight_[static_cast<size_t>(v)] = 0;
      bucketSum_[static_cast<size_t>(v)] = {};
    }
    if (bestGain < 0.0) return false;
    const auto first = order_.begin() + box.begin;
    const auto middle = std::partition(first, order_.begin() + box.end, [&](int32_t i) {
      return cells_.points[static_cast<size_t>(i)].x[dim] + kCoordinateOffset <= cut;
    });
    const int32_t mid = static_cast<int32_t>(middle - order_.begin());
    halves = {boxOf(box.begin, mid), boxOf(mid, box.end)};
    return true;
  }

  /* One entry per box; the cells' assignment follows their boxes. */
  std::vector<uint32_t> initialEntries() {
    const size_t n = cells_.points.size();
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = static_cast<int32_t>(i);
    /* the transparent cell, when reserved, is the first (colour 0) and stays out of the boxes */
    const int32_t firstCell = reserve_ ? 1 : 0;
    const int32_t boxCount = target_.colours - (reserve_ ? 1 : 0);
    bucketWeight_.assign(kCoordinateValues, 0);
    bucketSum_.assign(kCoordinateValues, Sums{});
    std::vector<Box> boxes = {boxOf(firstCell, static_cast<int32_t>(n))};
    while (static_cast<int32_t>(boxes.size()) < boxCount) {
      size_t widest = boxes.size();
      for (size_t b = 0; b < boxes.size(); ++b) {
        if (boxes[b].end - boxes[b].begin < 2 || !(boxes[b].totalError > 0.0)) continue;
        if (widest == boxes.size() || boxes[b].totalError > boxes[widest].totalError) widest = b;
      }
      if (widest == boxes.size()) break;
      std::pair<Box, Box> halves;
      if (!split(boxes[widest], halves)) {
        boxes[widest].totalError = 0.0;
        continue;
      }
      boxes[widest] = halves.first;
      boxes.push_back(halves.second);
    }
    std::vector<uint32_t> colours;
    assignment_.assign(n, 0);
    if (reserve_) colours.push_back(0);
    for (const Box& box : boxes) {
      for (int32_t k = box.begin; k < box.end; ++k) {
        assignment_[static_cast<size_t>(order_[static_cast<size_t>(k)])] = static_cast<int32_t>(colours.size());
      }
      colours.push_back(heldMean(box.sum, box.weight, target_.precision, reserve_));
    }
    return colours;
  }

  /* Lloyd's rounds: every cell to its nearest entry, every entry to the
     held mean of its cells; the entries of the least error are kept. */
  void refine(std::vector<uint32_t>& colours) {
    const size_t n = cells_.points.size();
    const size_t k = colours.size();
    std::vector<Point> points(k);
    std::vector<int32_t> distances(n);
    std::vector<Sums> sums(k);
    std::vector<uint64_t> weights(k);
    std::vector<uint32_t> best = colours;
    double bestError = -1.0;
    for (int32_t round = 0; round < kRounds; ++round) {
      for (size_t e = 0; e < k; ++e) points[e] = colour_metric::pointOf(colours[e]);
      const colour_metric::NearestEntries search(points);
      double error = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const int32_t e = search.nearest(cells_.points[i], assignment_[i]);
        assignment_[i] = e;
        distances[i] = colour_metric::distance(cells_.points[i], points[static_cast<size_t>(e)]);
        error += static_cast<double>(cells_.weights[i]) * distances[i];
      }
      const bool improved = bestError < 0.0 || error < bestError;
      const bool settled = bestError >= 0.0 && bestError - error < bestError / kSettled;
      if (improved) {
        best = colours;
        bestError = error;
      }
      if (settled || error == 0.0 || round + 1 == kRounds) break;

      std::fill(sums.begin(), sums.end(), Sums{});
      std::fill(weights.begin(), weights.end(), 0);
      for (size_t i = 0; i < n; ++i) {
        const size_t e = static_cast<size_t>(assignment_[i]);
        weights[e] += cells_.weights[i];
        for (size_t d = 0; d < kDimensions; ++d) sums[e][d] += cells_.sums[i][d];
      }
      std::vector<size_t> empty;
      for (size_t e = reserve_ ? 1 : 0; e < k; ++e) {
        if (weights[e] == 0) {
          empty.push_back(e);
        } else {
          colours[e] = heldMean(sums[e], weights[e], target_.precision, reserve_);
        }
      }
      reseed(empty, distances, colours);
    }
    colours = best;
    error_ = bestError;
  }

  /* An entry no cell chose moves to the held mean of the cell its entry
     serves worst. */
  void reseed(const std::vector<size_t>& empty, const std::vector<int32_t>& distances, std::vector<uint32_t>& colours) {
    if (empty.empty()) return;
    std::vector<int32_t> worst(cells_.points.size());
    for (size_t i = 0; i < worst.size(); ++i) worst[i] = static_cast<int32_t>(i);
    const auto worse = [&](int32_t a, int32_t b) {
      const double ea = static_cast<double>(cells_.weights[static_cast<size_t>(a)]) * distances[static_cast<size_t>(a)];
      const double eb = static_cast<double>(cells_.weights[static_cast<size_t>(b)]) * distances[static_cast<size_t>(b)];
      return ea != eb ? ea > eb : a < b;
    };
    const size_t count = std::min(empty.size(), worst.size());
    std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(count), worst.end(), worse);
    for (size_t j = 0; j < count; ++j) {
      const size_t cell = static_cast<size_t>(worst[j]);
      colours[empty[j]] = heldMean(cells_.sums[cell], cells_.weights[cell], target_.precision, reserve_);
    }
  }

  const Cells& cells_;
  const PaletteTarget& target_;
  bool reserve_;
  double error_ = 0.0;
  std::vector<int32_t> order_;
  std::vector<int32_t> assignment_;
  std::vector<uint64_t> bucketWeight_;
  std::vector<Sums> bucketSum_;
};

void finish(Palette& palette, std::vector<uint32_t> colours) {
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  palette.entries.clear();
  for (const uint32_t c : colours) {
    palette.entries.push_back({static_cast<int32_t>((c >> 16) & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                               static_cast<int32_t>(c & 0xFF), static_cast<int32_t>(c >> 24)});
  }
  palette.transparentIndex = !colours.empty() && colours[0] == 0 ? 0 : -1;
}

}  // namespace

ColourHistogram::ColourHistogram(const PaletteTarget& target)
    : target_(target), colours_(1024, kNoColour), times_(1024, 0) {}

void ColourHistogram::grow() {
  std::vector<uint32_t> colours(colours_.size() * 2, kNoColour);
  std::vector<uint64_t> times(colours.size(), 0);
  const size_t mask = colours.size() - 1;
  for (size_t s = 0; s < colours_.size(); ++s) {
    if (colours_[s] == kNoColour) continue;
    size_t slot = slotOf(colours_[s], mask);
    while (colours[slot] != kNoColour) slot = (slot + 1) & mask;
    colours[slot] = colours_[s];
    times[slot] = times_[s];
  }
  colours_.swap(colours);
  times_.swap(times);
}

void ColourHistogram::count(uint32_t colour, uint64_t times) {
  const size_t mask = colours_.size() - 1;
  size_t slot = slotOf(colour, mask);
  while (colours_[slot] != colour) {
    if (colours_[slot] == kNoColour) {
      colours_[slot] = colour;
      if (++used_ * 2 > colours_.size()) {
        times_[slot] = times;
        grow();
        return;
      }
      break;
    }
    slot = (slot + 1) & mask;
  }
  times_[slot] += times;
}

Result ColourHistogram::add(const Raster& raster) {
  const int32_t pixelSize = raster.bitsPerPixel == 32 ? 4 : raster.bitsPerPixel == 24 ? 3 : 0;
  if (pixelSize == 0) return failure(kMsgUnsupportedColorFormat);
  if (raster.width <= 0 || raster.height <= 0) return {};
  if (!raster.holdsRows(static_cast<int64_t>(raster.width) * pixelSize, false)) return failure(kMsgFileSizeSmall);
  const bool keepAlpha = target_.precision.keepsAlpha();
  const int32_t background = target_.background;
  /* runs of one colour are counted at once: drawn pictures are mostly runs */
  uint32_t run = kNoColour;
  uint64_t length = 0;
  for (int32_t y = 0; y < raster.height; ++y) {
    const uint8_t* p = raster.row(y);
    for (int32_t x = 0; x < raster.width; ++x, p += pixelSize) {
      const uint32_t colour = colour_metric::takenColour(p[0], p[1], p[2], pixelSize == 4 ? p[3] : 255, keepAlpha,
                                                         background);
      if (colour == run) {
        ++length;
        continue;
      }
      if (length > 0) count(run, length);
      run = colour;
      length = 1;
    }
  }
  count(run, length);
  pixels_ += static_cast<int64_t>(raster.width) * raster.height;
  return {};
}

std::vector<ColourHistogram::Count> ColourHistogram::counts() const {
  std::vector<Count> all;
  all.reserve(used_);
  for (size_t s = 0; s < colours_.size(); ++s) {
    if (colours_[s] != kNoColour) all.push_back({colours_[s], times_[s]});
  }
  radixSort(all, [](const Count& c) { return c.colour; });
  return all;
}

Result quantisePalette(const ColourHistogram& histogram, Palette& palette) {
  const PaletteTarget& target = histogram.target();
  if (!validTarget(target)) return failure(kResultRefused);
  palette = {target, {}, -1};
  const std::vector<ColourHistogram::Count> counts = histogram.counts();
  if (counts.empty()) return {};

  /* Exactly the colours as the precision holds them, when they fit (with
     full precision every counted colour is held as it is). */
  const PalettePrecision& p = target.precision;
  const bool reduced = p.redBits < 8 || p.greenBits < 8 || p.blueBits < 8 || (p.keepsAlpha() && p.alphaBits < 8);
  if (counts.size() <= static_cast<size_t>(target.colours) || reduced) {
    std::vector<uint32_t> held;
    held.reserve(counts.size());
    for (const ColourHistogram::Count& c : counts) held.push_back(heldColour(c.colour, p));
    radixSort(held, [](uint32_t colour) { return colour; });
    held.erase(std::unique(held.begin(), held.end()), held.end());
    if (held.size() <= static_cast<size_t>(target.colours)) {
      finish(palette, std::move(held));
      return {};
    }
  }

  Cells cells = cellsOf(counts);
  for (int32_t dropped = 1; cells.keys.size() > kCellLimit && dropped < 8; ++dropped) cells = grouped(cells, dropped);
  /* Alpha-0 pixels (colour 0, the first in order) keep an entry of their
     own; in a palette of so few entries that one is dear, so it is also
     made without, and the one of less error kept. */
  const bool reservable = target.precision.keepsAlpha() && target.colours >= 2 && counts[0].colour == 0;
  Quantiser reserved(cells, target, reservable);
  std::vector<uint32_t> colours = reserved.run();
  if (reservable && target.colours <= kDearEntries) {
    Quantiser shared(cells, target, false);
    std::vector<uint32_t> without = shared.run();
    if (shared.error() < reserved.error()) colours = std::move(without);
  }
  finish(palette, std::move(colours));
  return {};
}

Result paletteOf(std::span<const RasterColor> colours, const PaletteTarget& target, Palette& palette) {
  if (!validTarget(target) || colours.empty() || colours.size() > static_cast<size_t>(target.colours)) {
    return failure(kResultRefused);
  }
  palette = {target, {}, -1};
  const bool keepAlpha = target.precision.keepsAlpha();
  for (const RasterColor& colour : colours) {
    const auto channel = [](int32_t value) { return static_cast<uint32_t>(value) & 0xFF; };
    const uint32_t held = heldColour(colour_metric::takenColour(channel(colour.blue), channel(colour.green),
                                                                channel(colour.red), channel(colour.alpha), keepAlpha,
                                                                target.background),
                                     target.precision);
    if (held == 0 && palette.transparentIndex < 0 && keepAlpha) {
      palette.transparentIndex = static_cast<int32_t>(palette.entries.size());
    }
    palette.entries.push_back({static_cast<int32_t>((held >> 16) & 0xFF), static_cast<int32_t>((held >> 8) & 0xFF),
                               static_cast<int32_t>(held & 0xFF), static_cast<int32_t>(held >> 24)});
  }
  return {};
}
