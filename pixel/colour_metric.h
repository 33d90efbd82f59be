/* The space the palette quantiser measures colours in, and the nearest
   entry search over a palette in it. A colour (0xAARRGGBB, straight alpha)
   is the point (Xr, Xg, Xb, A), X = (2C - 255) * A / 255 rounded: the
   colour premultiplied and centred, so that the squared distance
   Xr'^2 + Xg'^2 + Xb'^2 + 3 A'^2 (primes: differences) is four times the
   squared error of the two colours shown over black and over white,
   averaged over the two grounds. It is the error PSNR measures on those
   grounds; a colour's weight falls with its alpha, every alpha-0 colour is
   the same point, and an opaque colour is (2R - 255, 2G - 255, 2B - 255,
   255), whose distances are four times plain RGB ones. Integers
   throughout: every build finds the same entry. Internal to the pixel
   module. */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixel_support.h"

namespace colour_metric {

inline constexpr int32_t kAlphaWeight = 3;

struct Point {
  std::array<int32_t, 4> x; /* Xr, Xg, Xb, A */
};

/* A pixel's channels as a quantiser takes them, 0xAARRGGBB: with
   keepAlpha as they are, every alpha-0 pixel as 0 (the one transparent
   colour); else opaque, flattened onto background (0xRRGGBB) by the alpha,
   or with the alpha ignored when background is -1. */
constexpr uint32_t takenColour(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha, bool keepAlpha,
                               int32_t background) {
  if (keepAlpha) return alpha == 0 ? 0 : (alpha << 24) | (red << 16) | (green << 8) | blue;
  if (background >= 0) {
    const auto under = [background](int32_t shift) { return (static_cast<uint32_t>(background) >> shift) & 0xFF; };
    red = pixel_support::over(red, under(16), alpha);
    green = pixel_support::over(green, under(8), alpha);
    blue = pixel_support::over(blue, under(0), alpha);
  }
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

/* Rounds half away from zero. */
constexpr int32_t roundedQuotient(int32_t value, int32_t divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

constexpr Point pointOf(uint32_t argb) {
  const int32_t alpha = static_cast<int32_t>(argb >> 24);
  const auto centred = [alpha](uint32_t channel) {
    return roundedQuotient((2 * static_cast<int32_t>(channel & 0xFF) - 255) * alpha, 255);
  };
  return {{centred(argb >> 16), centred(argb >> 8), centred(argb), alpha}};
}

constexpr int32_t distance(const Point& a, const Point& b) {
  const int32_t r = a.x[0] - b.x[0], g = a.x[1] - b.x[1], bl = a.x[2] - b.x[2], al = a.x[3] - b.x[3];
  return r * r + g * g + bl * bl + kAlphaWeight * al * al;
}

/* The search's sort key. By Cauchy-Schwarz a distance is at least the
   square of the keys' difference over 6 (1 + 1 + 1 + 9 / kAlphaWeight); the
   key without the alpha term, at least its square over 3. */
constexpr int32_t projection(const Point& p, bool withAlpha) {
  return p.x[0] + p.x[1] + p.x[2] + (withAlpha ? kAlphaWeight * p.x[3] : 0);
}

static_assert(pointOf(0xFF000000u).x == std::array<int32_t, 4>{-255, -255, -255, 255});
static_assert(pointOf(0x00FFFFFFu).x == std::array<int32_t, 4>{0, 0, 0, 0});
static_assert(distance(pointOf(0xFF102030u), pointOf(0xFF112233u)) == 4 * (1 + 4 + 9));
/* half-transparent black against half-transparent white: 128 levels apart over either ground */
static_assert(distance(pointOf(0x80000000u), pointOf(0x80FFFFFFu)) == 3 * 256 * 256);

/* The entries of a palette sorted by projection; nearest() is what a scan
   of every entry gives (the lowest index of equally near ones). */
class NearestEntries {
 public:
  explicit NearestEntries(std::span<const Point> entries) {
    /* Entries of one alpha (every opaque palette) lie apart in colour
       only: the key without alpha bounds more tightly, whatever the alpha
       of the point searched for. */
    withAlpha_ = std::any_of(entries.begin(), entries.end(), [&](const Point& p) { return p.x[3] != entries[0].x[3]; });
    boundFactor_ = withAlpha_ ? 6 : 3;
    sorted_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      sorted_.push_back({projection(entries[i], withAlpha_), static_cast<int32_t>(i), entries[i]});
    }
    std::sort(sorted_.begin(), sorted_.end(),
              [](const Sorted& a, const Sorted& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
    positionOf_.resize(entries.size());
    for (size_t k = 0; k < sorted_.size(); ++k)
      positionOf_[static_cast<size_t>(sorted_[k].index)] = static_cast<int32_t>(k);
    clearance_.assign(entries.size(), INT32_MAX);
    for (size_t i = 0; i < entries.size(); ++i) {
      for (size_t j = i + 1; j < entries.size(); ++j) {
        const int32_t d = distance(entries[i], entries[j]);
        clearance_[i] = std::min(clearance_[i], d);
        clearance_[j] = std::min(clearance_[j], d);
      }
    }
  }

  /* The distance from an entry to the nearest other one (INT32_MAX when it is alone). */
  int32_t clearance(int32_t index) const { return clearance_[static_cast<size_t>(index)]; }

  /* hint: an entry likely near (the last answer for a neighbour), or -1;
     with no entries, 0. */
  int32_t nearest(const Point& q, int32_t hint = -1) const {
    if (sorted_.empty()) return 0;
    if (hint < 0 || hint >= static_cast<int32_t>(sorted_.size())) hint = 0;
    const size_t start = static_cast<size_t>(positionOf_[static_cast<size_t>(hint)]);
    int32_t best = distance(q, sorted_[start].point);
    /* Closer to the hint than half the way to its nearest neighbour: no
       other entry can be as close (triangle inequality, strictly). */
    if (int64_t{4} * best < clearance_[static_cast<size_t>(hint)]) return hint;
    const int32_t key = projection(q, withAlpha_);
    int32_t bestIndex = sorted_[start].index;
    const auto consider = [&](const Sorted& entry) {
      const int64_t gap = entry.key - key;
      if (gap * gap > static_cast<int64_t>(boundFactor_) * best) return false;
      const int32_t d = distance(q, entry.point);
      if (d < best || (d == best && entry.index < bestIndex)) {
        best = d;
        bestIndex = entry.index;
      }
      return true;
    };
    /* outward from where the key falls: keys only grow apart */
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const Sorted& entry, int32_t k) { return entry.key < k; });
    for (auto up = at; up != sorted_.end() && consider(*up); ++up) {
    }
    for (auto down = at; down != sorted_.begin() && consider(*(down - 1)); --down) {
    }
    return bestIndex;
  }

 private:
  struct Sorted {
    int32_t key;
    int32_t index;
    Point point;
  };
  bool withAlpha_ = false;
  int32_t boundFactor_ = 3;
  std::vector<Sorted> sorted_;
  std::vector<int32_t> positionOf_; /* entry index -> place in sorted_ */
  std::vector<int32_t> clearance_;  /* entry index -> distance to the nearest other entry */
};

}  // namespace colour_metric
