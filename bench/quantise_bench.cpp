/* Palette quantiser benchmark (not a test): the project's quantiser and
   pngquant on the same images in the same run, at 256, 16 and 2 colours,
   without and with Floyd-Steinberg dither. Images: every N-th of the
   openclipart PNGs in path order (as they are, alpha kept), and the first
   photos in path order of a directory of JPEGs, scaled and centre-cropped
   to 320x240 by area averaging. For each, PSNR against the source with
   both composited on white and on black (capped at 60 dB, so that a
   lossless image counts as 60), and the time per image on one core: the
   quantiser's histogram, palette and remap in this process; pngquant's
   whole process (started here, as a separate program: it is no part of
   the product), beside this process's own PNG decode of the same file so
   that the ratio can be read with or without the file work.

     quantise_bench [--icons DIR] [--icon-count N] [--photos DIR] [--photo-count N]
                    [--pngquant PROGRAM] [--repeat N] [--worst N] [--page FILE.html]

   Prints one table row per set, colours and dither, then the worst
   images. The process and pngquant run pinned to the CPU it started on,
   pngquant with OMP_NUM_THREADS=1. --page writes the same table and, for
   each row, the worst images and the largest shortfalls as pictures (the
   source, ours and pngquant's, made again untimed for the page) into one
   self-contained HTML file (PNGs as data: URIs); an empty FILE writes none. */
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dither.h"
#include "file_util.h"
#include "format_codes.h"
#include "html_text.h"
#include "jpeg_reader.h"
#include "output_file.h"
#include "palette_quantiser.h"
#include "png_reader.h"
#include "png_writer.h"
#include "raster.h"

// POSIX leaves the declaration of environ to the program; runProgram copies the environment from
// it for the child process.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Identical images have no error and so an infinite PSNR, which no mean could absorb. The cap also
// serves as the starting value of the minima in Summary, since psnrOver returns nothing above it.
constexpr double kPsnrCap = 60.0;

// The defaults apply to options not given. Counts of zero or below load or list nothing, while
// parse raises repeat to at least 1, which the timing loops rely on.
struct Settings {
  std::string icons = "/usr/share/openclipart/png";
  int iconCount = 100;
  std::string photos = "/usr/share/backgrounds/mate/nature";
  int photoCount = 10;
  std::string pngquant = "pngquant";
  int repeat = 3;
  int worst = 5;
  std::string page;
};

/* Straight RGBA, rows top-down. */
struct Image {
  // Holds the path of the source file; fileNameOf cuts it down for display.
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  // Four bytes per pixel with no padding between rows, so pixel (x, y) starts at (y * width + x) *
  // 4.
  std::vector<uint8_t> rgba;
};

// The suffixes must be given in lower case with their dot, because the file's own suffix is
// lowered before the comparison: "A.PNG" matches ".png". A root that cannot be opened gives an
// empty list, and an error on the way ends the walk with the files found so far.
std::vector<fs::path> filesBelow(const std::string& root, const std::vector<std::string>& suffixes) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string suffix = it->path().extension().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char of a non-ASCII name can have.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end()) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the choice of images in main the same from run
  // to run over an unchanged directory.
  std::sort(files.begin(), files.end());
  return files;
}

// Counterpart of rasterOf: turns blue-first raster pixels into red-first ones. Rows are fetched
// through raster.row, so the packing of the raster's rows does not matter here.
Image imageOf(const Raster& raster, const std::string& name) {
  Image image{name, raster.width, raster.height, {}};
  image.rgba.resize(static_cast<size_t>(raster.width) * raster.height * 4);
  uint8_t* out = image.rgba.data();
  const int32_t size = raster.bytesPerPixel();
  for (int32_t y = 0; y < raster.height; ++y) {
    const uint8_t* p = raster.row(y);
    for (int32_t x = 0; x < raster.width; ++x, p += size, out += 4) {
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      // Three-byte pixels carry no alpha and count as opaque.
      out[3] = size == 4 ? p[3] : 255;
    }
  }
  return image;
}

/* BGRA rows of the image, as the core's readers give them. */
Raster rasterOf(const Image& image) {
  const size_t bytes = image.rgba.size();
  ByteBuffer storage;
  // An empty image still asks for one byte. Running out of memory ends the benchmark, as this
  // function has no way to report it.
  if (allocateBuffer(storage, bytes == 0 ? 1 : bytes) != 0) std::abort();
  for (size_t i = 0; i < bytes; i += 4) {
    storage[i] = image.rgba[i + 2];
    storage[i + 1] = image.rgba[i + 1];
    storage[i + 2] = image.rgba[i];
    storage[i + 3] = image.rgba[i + 3];
  }
  Raster raster;
  // The stride is widened before the multiplication so that the product is formed in 64 bits.
  ownRows(raster, std::move(storage), image.width, image.height, 32, static_cast<int64_t>(image.width) * 4);
  return raster;
}

// Used to load the icons, to read back pngquant's output and as the work that decodeSeconds times.
// A file that cannot be opened fails the same way as one that cannot be decoded.
bool decodePng(const std::string& path, Raster& raster) {
  FilePtr stream(std::fopen(path.c_str(), "rb"));
  if (!stream) return false;
  return decodePngTrueColour(raster, stream.get(), path.c_str(), {.accept = InputAccept::kEveryValidFile}).ok();
}

/* The centred 4:3 part of the image, averaged down to 320x240. */
Image photoOf(const Image& source) {
  constexpr int32_t kWidth = 320, kHeight = 240;
  int64_t cropW = source.width, cropH = source.height;
  // Compares width / height with 4 / 3 without dividing. A 1000x600 source is too wide and is
  // cropped to 800x600 from x = 100; a 600x800 one is cropped to 600x450 from y = 175.
  if (cropW * 3 > cropH * 4) {
    cropW = cropH * 4 / 3;
  } else {
    cropH = cropW * 3 / 4;
  }
  const int64_t left = (source.width - cropW) / 2, top = (source.height - cropH) / 2;
  Image photo{source.name, kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight * 4)};
  for (int32_t y = 0; y < kHeight; ++y) {
    // The box of a target row ends where that of the next row begins, so the boxes cover the crop
    // without gaps. The lower bound of one row matters for sources smaller than the target, where
    // rows are repeated and n would otherwise be 0.
    const int64_t y0 = top + y * cropH / kHeight, y1 = std::max(y0 + 1, top + (y + 1) * cropH / kHeight);
    for (int32_t x = 0; x < kWidth; ++x) {
      // With an 800 pixel crop the first boxes span columns 0-1, 2-4 and 5-6: two or three source
      // columns for a ratio of 2.5.
      const int64_t x0 = left + x * cropW / kWidth, x1 = std::max(x0 + 1, left + (x + 1) * cropW / kWidth);
      uint64_t sum[4] = {};
      for (int64_t sy = y0; sy < y1; ++sy) {
        for (int64_t sx = x0; sx < x1; ++sx) {
          const uint8_t* p = &source.rgba[static_cast<size_t>((sy * source.width + sx) * 4)];
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      const uint64_t n = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
      uint8_t* out = &photo.rgba[static_cast<size_t>((y * kWidth + x) * 4)];
      // Adding n / 2 rounds to the nearest value instead of down. Alpha is averaged like the
      // colours.
      for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return photo;
}

/* PSNR of b against a, both over an opaque ground of grey level ground. */
double psnrOver(const Image& a, const Image& b, int ground) {
  double squared = 0.0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    const double alphaA = a.rgba[i + 3] / 255.0, alphaB = b.rgba[i + 3] / 255.0;
    for (size_t c = 0; c < 3; ++c) {
      // A fully transparent pixel shows just the ground, so its stored colour adds no error.
      const double shownA = a.rgba[i + c] * alphaA + ground * (1.0 - alphaA);
      const double shownB = b.rgba[i + c] * alphaB + ground * (1.0 - alphaB);
      squared += (shownA - shownB) * (shownA - shownB);
    }
  }
  // Averaged over the three colour channels of the pixels; alpha counts through the compositing
  // alone.
  const double mse = squared / (static_cast<double>(a.rgba.size()) / 4 * 3);
  if (mse <= 0.0) return kPsnrCap;
  // A difference of 5 in each channel gives an mse of 25 and so 10 * log10(65025 / 25), about
  // 34.15 dB.
  return std::min(kPsnrCap, 10.0 * std::log10(255.0 * 255.0 / mse));
}

// A default Outcome stands for a failure: ok is false and the PSNRs are 0. Summaries skip it,
// while the rankings take its zeros as they are.
struct Outcome {
  double white = 0.0;
  double black = 0.0;
  double seconds = 0.0;
  bool ok = false;
};

/* A quantised image and the figures taken of it; result is empty when the quantiser failed. */
struct Run {
  Outcome outcome;
  Image result;
};

Run scored(const Image& source, Image result, double seconds) {
  // Members in a braced list are initialised left to right, so both PSNRs are computed before
  // result is moved from.
  Run run{{psnrOver(source, result, 255), psnrOver(source, result, 0), seconds, true}, std::move(result)};
  return run;
}

/* The quantiser: histogram, palette, remap; the fastest of the repeats. */
Run ours(const Image& image, int colours, bool dither, int repeat) {
  const Raster raster = rasterOf(image);
  std::vector<uint8_t> indices(image.rgba.size() / 4);
  Palette palette;
  double seconds = 1e9;
  for (int r = 0; r < repeat; ++r) {
    const auto start = Clock::now();
    // Constructed inside the loop so that each repeat counts the pixels from scratch.
    ColourHistogram histogram({colours, kPrecisionArgb8888, -1});
    if (!histogram.add(raster).ok() || !quantisePalette(histogram, palette).ok()) return {};
    int32_t written = 0;
    const DitherChoice choice = dither ? DitherChoice(Dither::kFloydSteinberg) : DitherChoice();
    // Fills one index byte per pixel, also at 16 and 2 colours; the loop below relies on that. The
    // written count is required by the call but not used.
    if (!remapPalettePixels(raster, palette, choice, kFormat32Pal256, indices.data(), written).ok()) return {};
    seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  Image result{image.name, image.width, image.height, std::vector<uint8_t>(image.rgba.size())};
  for (size_t i = 0; i < indices.size(); ++i) {
    // Alpha comes from the palette entry too, so psnrOver also scores what quantising did to
    // transparency.
    const RasterColor& c = palette.entries[indices[i]];
    result.rgba[i * 4] = static_cast<uint8_t>(c.red);
    result.rgba[i * 4 + 1] = static_cast<uint8_t>(c.green);
    result.rgba[i * 4 + 2] = static_cast<uint8_t>(c.blue);
    result.rgba[i * 4 + 3] = static_cast<uint8_t>(c.alpha);
  }
  return scored(image, std::move(result), seconds);
}

/* Runs a program to its end; its wall time in seconds, or a negative
   value when it did not exit with 0. */
double runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, which stay alive through the call. The const_cast
  // serves the argument type of posix_spawnp, which does not modify the strings.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"OMP_NUM_THREADS=1"};
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited setting is dropped so that the child sees a single OMP_NUM_THREADS, the one put
    // in first. 16 is the length of the name with its equals sign.
    if (std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0) variables.emplace_back(*e);
  }
  std::vector<char*> envp;
  // The pointers are taken in a second pass, once variables has stopped growing: a reallocation
  // would move the strings and leave earlier pointers dangling.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1.0;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A child killed by a signal counts as failed just like one with a non-zero exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

/* pngquant on sourcePng (image written as a PNG); the fastest of the repeats. */
Run pngquant(const std::string& program, const Image& image, const std::string& sourcePng, const std::string& work,
             int colours, bool dither, int repeat) {
  const std::string output = work + "/pngquant-out.png";
  // The output path is the same for each call, so --force is needed to let pngquant overwrite the
  // file of the call before.
  std::vector<std::string> arguments = {program, "--speed", "4", "--force", "--output", output};
  if (!dither) arguments.emplace_back("--nofs");
  arguments.push_back(std::to_string(colours));
  arguments.push_back(sourcePng);
  double best = 1e9;
  for (int r = 0; r < repeat; ++r) {
    const double seconds = runProgram(arguments);
    // Leaving here also keeps the output of an earlier image from being decoded and scored as this
    // one's.
    if (seconds < 0.0) return {};
    best = std::min(best, seconds);
  }
  Raster raster;
  // Decoding the result is outside the measured time, as that was taken by runProgram.
  if (!decodePng(output, raster)) return {};
  return scored(image, imageOf(raster, image.name), best);
}

/* This process's decode of the PNG pngquant reads: the file work its time includes. */
double decodeSeconds(const std::string& sourcePng, int repeat) {
  double best = 1e9;
  for (int r = 0; r < repeat; ++r) {
    const auto start = Clock::now();
    Raster raster;
    if (!decodePng(sourcePng, raster)) return 0.0;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

/* The scratch directory of the run (pngquant's input and output), removed with its files when it goes. */
class WorkDirectory {
 public:
  WorkDirectory() {
    // Must be a writable array: mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/quantise_bench.XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  // Copying is ruled out because the destructor of one copy would delete the directory under the
  // other.
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  // Errors are ignored because a destructor has no one to report them to. The path is empty when
  // the constructor could not make a directory, and then there is nothing to remove.
  ~WorkDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  /* empty when the directory could not be made */
  const std::string& path() const { return path_; }
  // A single fixed name that is overwritten image by image, so it holds whatever writeSource wrote
  // last.
  std::string sourcePng() const { return path_ + "/source.png"; }

 private:
  std::string path_;
};

// Must run before pngquant or decodeSeconds is called for an image, since both read the file and
// cannot tell whose pixels it holds.
Result writeSource(const WorkDirectory& work, const Image& image) {
  return writePngFile(work.sourcePng(), image.rgba, static_cast<uint32_t>(image.width),
                      static_cast<uint32_t>(image.height));
}

struct Row {
  std::string set;
  int colours;
  bool dither;
  // Points into the sets vector of main, which is complete before the first row is made and must
  // not change while rows are in use.
  const std::vector<Image>* images;
  // mine, theirs and images run in parallel: index i means the same image in all three.
  std::vector<Outcome> mine;
  std::vector<Outcome> theirs;
};

/* "icons 256 fs": how the text and the page name a row. */
std::string labelOf(const Row& row) {
  return row.set + " " + std::to_string(row.colours) + " " + (row.dither ? "fs" : "none");
}

std::string fileNameOf(const Image& image) { return fs::path(image.name).filename().string(); }

struct Summary {
  // The worst values start at the cap so that the first real outcome can lower them. With no
  // successful outcome they stay at the cap while the means stay 0.
  double meanWhite = 0, meanBlack = 0, worstWhite = kPsnrCap, worstBlack = kPsnrCap, meanSeconds = 0;
  int count = 0;
};

Summary summarise(const std::vector<Outcome>& outcomes) {
  Summary s;
  for (const Outcome& o : outcomes) {
    // A failed outcome would pull the means and the worst values to 0; figuresOf reports the
    // failures as a count instead.
    if (!o.ok) continue;
    ++s.count;
    s.meanWhite += o.white;
    s.meanBlack += o.black;
    s.meanSeconds += o.seconds;
    s.worstWhite = std::min(s.worstWhite, o.white);
    s.worstBlack = std::min(s.worstBlack, o.black);
  }
  if (s.count > 0) {
    s.meanWhite /= s.count;
    s.meanBlack /= s.count;
    s.meanSeconds /= s.count;
  }
  return s;
}

/* One row of the table, as the terminal and the page show it. */
struct Figures {
  Summary mine, theirs;
  double ratio;
  size_t failedMine, failedTheirs;
};

Figures figuresOf(const Row& row) {
  const Summary a = summarise(row.mine), b = summarise(row.theirs);
  // The ratio is pngquant's time over ours, so a value above 1 means ours took less: 12 ms against
  // 4 ms gives 3.0. It is 0 when ours has no time to divide by. Failures are the outcomes that
  // summarise did not count.
  return {a, b, a.meanSeconds > 0 ? b.meanSeconds / a.meanSeconds : 0.0, row.mine.size() - static_cast<size_t>(a.count),
          row.theirs.size() - static_cast<size_t>(b.count)};
}

// The single figure by which images are ranked. It is 0 for a failed outcome.
double meanOf(const Outcome& o) { return (o.white + o.black) / 2; }

/* Indices of the row's count images with the lowest PSNR of ours (mean of white and black), worst first. */
std::vector<size_t> worstImages(const Row& row, int count) {
  std::vector<size_t> order(row.mine.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return meanOf(row.mine[x]) < meanOf(row.mine[y]); });
  // A negative count is raised to 0 before the cast, which would otherwise make it a huge unsigned
  // number. The minimum ensures that resize shrinks the list and does not pad it with index 0.
  order.resize(std::min(order.size(), static_cast<size_t>(std::max(0, count))));
  return order;
}

// Negative when ours is worse: 34.2 dB against 36.0 dB gives -1.8. If ours failed, the whole of
// pngquant's mean becomes the shortfall; if pngquant failed, its mean is 0 and no shortfall
// arises.
double shortfallOf(const Row& row, size_t i) { return meanOf(row.mine[i]) - meanOf(row.theirs[i]); }

/* Indices of up to count images where ours is below pngquant, the largest shortfall first. */
std::vector<size_t> shortfalls(const Row& row, int count) {
  std::vector<size_t> order(row.mine.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return shortfallOf(row, x) < shortfallOf(row, y); });
  // The order is ascending, so the first difference that is not negative ends the list.
  // Differences of -3.0, -0.5 and 0.2 with a count of 5 keep two images.
  size_t kept = 0;
  while (kept < order.size() && static_cast<int>(kept) < count && shortfallOf(row, order[kept]) < 0.0) ++kept;
  order.resize(kept);
  return order;
}

// Number text for the page, where strings are joined; the terminal table formats its numbers with
// printf directly.
std::string fixed(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void printTable(const std::vector<Row>& rows) {
  std::printf("\nPSNR in dB against the source over white / black (capped at %.0f), mean and worst; ms per image\n",
              kPsnrCap);
  std::printf("%-7s %4s %-6s | %-27s | %-27s | %7s %7s %6s\n", "set", "cols", "dither", "ours: mean w/b, worst w/b",
              "pngquant: mean w/b, worst w/b", "ours ms", "pq ms", "ratio");
  for (const Row& row : rows) {
    // A set without images has rows but no outcomes, and is left out here as in printWorst and on
    // the page.
    if (row.mine.empty()) continue;
    const Figures f = figuresOf(row);
    std::printf("%-7s %4d %-6s | %5.2f %5.2f  %5.2f %5.2f   | %5.2f %5.2f  %5.2f %5.2f   | %7.2f %7.2f %6.1f\n",
                row.set.c_str(), row.colours, row.dither ? "fs" : "none", f.mine.meanWhite, f.mine.meanBlack,
                f.mine.worstWhite, f.mine.worstBlack, f.theirs.meanWhite, f.theirs.meanBlack, f.theirs.worstWhite,
                f.theirs.worstBlack, f.mine.meanSeconds * 1e3, f.theirs.meanSeconds * 1e3, f.ratio);
    // Printed below the row because the means above cover the successful images alone.
    if (f.failedMine + f.failedTheirs > 0) {
      std::printf("        (failed: ours %zu, pngquant %zu)\n", f.failedMine, f.failedTheirs);
    }
  }
}

// The two lists answer different questions: the first shows where ours is poor in itself, the
// second where pngquant does better. An image can appear in both.
void printWorst(const std::vector<Row>& rows, int count) {
  std::printf("\nworst images (ours, mean of white and black) and the largest shortfalls against pngquant:\n");
  for (const Row& row : rows) {
    if (row.mine.empty()) continue;
    std::printf("%s:\n", labelOf(row).c_str());
    for (const size_t i : worstImages(row, count)) {
      std::printf("  %6.2f dB (pngquant %6.2f)  %s\n", meanOf(row.mine[i]), meanOf(row.theirs[i]),
                  fileNameOf((*row.images)[i]).c_str());
    }
    for (const size_t i : shortfalls(row, count)) {
      std::printf("  %+6.2f dB against pngquant  %s\n", shortfallOf(row, i), fileNameOf((*row.images)[i]).c_str());
    }
  }
}

/* The page. */

constexpr int32_t kPictureSide = 240;

/* The image point-sampled down to fit kPictureSide square (never enlarged),
   so that every pixel shown is one of the image's own colours: a palette
   result stays its palette. */
Image pictureOf(const Image& image) {
  // The 1.0 in the list prevents enlarging. A 480x320 image gets the scale 0.5 and becomes
  // 240x160. Width and height must not be 0; pictureCell filters out empty images first.
  const double scale = std::min(
      {1.0, static_cast<double>(kPictureSide) / image.width, static_cast<double>(kPictureSide) / image.height});
  // A very narrow image could round to 0 pixels: 1000x1 scales to a height of 0.24, which is
  // raised to 1.
  const int32_t width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(image.width * scale)));
  const int32_t height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(image.height * scale)));
  Image picture{image.name, width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int32_t y = 0; y < height; ++y) {
    // Picks the source row under the centre of the target row. From 480 rows to 240, row 0 takes
    // source row 1 and row 239 takes 479. Since 2 * y + 1 is below 2 * height, the result stays
    // inside the image; without scaling it is y itself.
    const int64_t sy = (2 * static_cast<int64_t>(y) + 1) * image.height / (2 * height);
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = (2 * static_cast<int64_t>(x) + 1) * image.width / (2 * width);
      std::memcpy(&picture.rgba[(static_cast<size_t>(y) * width + x) * 4],
                  &image.rgba[static_cast<size_t>((sy * image.width + sx) * 4)], 4);
    }
  }
  return picture;
}

/* One picture cell: the image as an embedded PNG over the page's chosen
   ground, a small one enlarged by a whole factor, and its caption; an empty
   image (a failed run) shows the caption alone. */
std::string pictureCell(const Image& image, const std::string& caption) {
  std::string html = "<figure>";
  if (image.rgba.empty()) {
    html += "<div class=\"none\">no result</div>";
  } else {
    const Image picture = pictureOf(image);
    std::vector<uint8_t> png;
    // Integer division gives the largest whole factor that fits: a 64x48 picture gets 240 / 64 = 3
    // and is shown at 192x144.
    const int32_t zoom = std::max(1, kPictureSide / std::max(picture.width, picture.height));
    if (encodePng(picture.rgba, static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), png)
            .ok()) {
      // The embedded PNG keeps its small size; the browser enlarges it through the width and
      // height attributes, and the pixelated rendering in the page's style keeps the edges of the
      // pixels sharp.
      html += "<img src=\"" + cli::pngDataUri(png) + "\" width=\"" + std::to_string(picture.width * zoom) + "\" height=\"" +
              std::to_string(picture.height * zoom) + "\" alt=\"\">";
    } else {
      html += "<div class=\"none\">not encoded</div>";
    }
  }
  return html + "<figcaption>" + caption + "</figcaption></figure>";
}

std::string psnrCaption(const char* who, const Outcome& outcome) {
  if (!outcome.ok) return std::string(who) + ": failed";
  return std::string(who) + ": w " + fixed(outcome.white) + " / b " + fixed(outcome.black) + " dB";
}

/* An image of a row quantised again, untimed, for its pictures. */
struct Pictures {
  Run mine, theirs;
};

Pictures picturesOf(const Row& row, const Image& image, const Settings& settings, const WorkDirectory& work) {
  // One repeat is enough because the time of these runs is not shown. The images of the timed runs
  // were not kept, so they have to be made again.
  Pictures pictures{ours(image, row.colours, row.dither, 1), {}};
  // The scratch file still holds the last image written, so this one must be written before
  // pngquant reads it. If that fails, theirs stays a default Run and its cell says failed.
  if (writeSource(work, image).ok()) {
    pictures.theirs = pngquant(settings.pngquant, image, work.sourcePng(), work.path(), row.colours, row.dither, 1);
  }
  return pictures;
}

std::string entryHtml(const std::string& heading, const Image& source, const Pictures& pictures) {
  // The name is escaped here for the title attribute, whereas heading goes in unchanged and must
  // already be escaped by the caller.
  return "<div class=\"entry\"><h4 title=\"" + cli::htmlEscaped(source.name) + "\">" + heading + "</h4><div class=\"pics\">" +
         pictureCell(source, "source, " + std::to_string(source.width) + "&times;" + std::to_string(source.height)) +
         pictureCell(pictures.mine.result, psnrCaption("ours", pictures.mine.outcome)) +
         pictureCell(pictures.theirs.result, psnrCaption("pngquant", pictures.theirs.outcome)) + "</div></div>\n";
}

std::string anchorOf(const Row& row) {
  std::string anchor = labelOf(row);
  // An HTML id may not contain spaces: "icons 256 fs" becomes "icons-256-fs". The table links and
  // the section ids both come from here and so stay matched.
  std::replace(anchor.begin(), anchor.end(), ' ', '-');
  return anchor;
}

std::string tableHtml(const std::vector<Row>& rows) {
  std::string html =
      "<table class=\"figures\" id=\"figures\">\n<tr><th rowspan=\"2\">set</th><th rowspan=\"2\">colours</th>"
      "<th rowspan=\"2\">dither</th><th colspan=\"2\">ours</th><th colspan=\"2\">pngquant</th>"
      "<th rowspan=\"2\">ours ms</th><th rowspan=\"2\">pngquant ms</th><th rowspan=\"2\">ratio</th></tr>\n"
      "<tr><th>mean w / b</th><th>worst w / b</th><th>mean w / b</th><th>worst w / b</th></tr>\n";
  const auto pair = [](double white, double black) { return "<td>" + fixed(white) + " / " + fixed(black) + "</td>"; };
  for (const Row& row : rows) {
    if (row.mine.empty()) continue;
    const Figures f = figuresOf(row);
    html += "<tr><td><a href=\"#" + anchorOf(row) + "\">" + row.set + "</a></td><td>" + std::to_string(row.colours) +
            "</td><td>" + (row.dither ? "fs" : "none") + "</td>" + pair(f.mine.meanWhite, f.mine.meanBlack) +
            pair(f.mine.worstWhite, f.mine.worstBlack) + pair(f.theirs.meanWhite, f.theirs.meanBlack) +
            pair(f.theirs.worstWhite, f.theirs.worstBlack) + "<td>" + fixed(f.mine.meanSeconds * 1e3) + "</td><td>" +
            fixed(f.theirs.meanSeconds * 1e3) + "</td><td>" + fixed(f.ratio, 1) + "</td></tr>\n";
    if (f.failedMine + f.failedTheirs > 0) {
      // The colspan of 10 is the number of columns in the table and has to follow when one is
      // added or removed.
      html += "<tr><td colspan=\"10\" class=\"failed\">failed: ours " + std::to_string(f.failedMine) + ", pngquant " +
              std::to_string(f.failedTheirs) + "</td></tr>\n";
    }
  }
  return html + "</table>\n";
}

/* A row's worst images and largest shortfalls, each image quantised again for its pictures. */
std::string rowSection(const Row& row, const Settings& settings, const WorkDirectory& work) {
  const std::vector<size_t> worst = worstImages(row, settings.worst), shortfall = shortfalls(row, settings.worst);
  // Keeps the pictures by image index, since an image can be in both lists and making them runs
  // both quantisers.
  std::map<size_t, Pictures> made;
  const auto picturesAt = [&](size_t i) -> const Pictures& {
    auto it = made.find(i);
    // The returned reference stays valid while later images are added, because inserting into a
    // std::map does not move its elements.
    if (it == made.end()) it = made.emplace(i, picturesOf(row, (*row.images)[i], settings, work)).first;
    return it->second;
  };
  std::string html = "<section id=\"" + anchorOf(row) + "\">\n<h2>" + row.set + ", " + std::to_string(row.colours) +
                     " colours, " + (row.dither ? "Floyd-Steinberg dither" : "no dither") +
                     "<a href=\"#figures\">table</a></h2>\n" +
                     "<h3>Worst images (ours, mean PSNR of white and black)</h3>\n";
  for (const size_t i : worst) {
    html += entryHtml(cli::htmlEscaped(fileNameOf((*row.images)[i])) + ": ours " + fixed(meanOf(row.mine[i])) +
                          " dB, pngquant " + fixed(meanOf(row.theirs[i])) + " dB",
                      (*row.images)[i], picturesAt(i));
  }
  html += "<h3>Largest shortfalls against pngquant</h3>\n";
  if (shortfall.empty()) html += "<p>None: ours is at or above pngquant on every image.</p>\n";
  for (const size_t i : shortfall) {
    html += entryHtml(
        cli::htmlEscaped(fileNameOf((*row.images)[i])) + ": " + fixed(shortfallOf(row, i)) + " dB against pngquant",
        (*row.images)[i], picturesAt(i));
  }
  return html + "</section>\n";
}

// Builds the whole page in memory. The table uses the timed outcomes, but each row section
// quantises its listed images again, so this needs the scratch directory and the pngquant program.
std::string pageOf(const std::vector<Row>& rows, const std::string& sizes, double decodeMs, const Settings& settings,
                   const WorkDirectory& work) {
  const std::string side = std::to_string(kPictureSide);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Palette quantiser beside pngquant</title>\n<style>\n"
      "body{font:14px/1.4 sans-serif;margin:1.5em;color:#222;background:#fff}\n"
      "table.figures{border-collapse:collapse;font-variant-numeric:tabular-nums}\n"
      ".figures th,.figures td{border-bottom:1px solid #ddd;padding:4px 10px;text-align:right}\n"
      ".figures th{background:#eef;text-align:center}\n.figures td:nth-child(-n+3){text-align:left}\n"
      ".failed{color:#b00020}\nsection{margin-top:2em;border-top:2px solid #99a}\n"
      "h2 a{font-size:60%;font-weight:normal;margin-left:1em}\nh4{margin:1em 0 .3em;font-weight:normal}\n"
      ".pics{display:flex;gap:16px;align-items:flex-end}\n"
      "figure{margin:0;text-align:center;width:";
  // A picture is at most kPictureSide wide and has a border of 1px on both sides, which gives
  // 242px.
  html += std::to_string(kPictureSide + 2) + "px}\n"; /* the picture and its border */
  // The ground is switched by CSS alone: transparent parts of an image show the background of its
  // img element, and the :has rules replace the checkerboard while the white or black radio button
  // is checked.
  html +=
      "figure img{display:block;margin:0 auto;image-rendering:pixelated;border:1px solid #bbb;"
      "background:repeating-conic-gradient(#ccc 0 25%,#fff 0 50%) 0 0/16px 16px}\n"
      "body:has(#ground-white:checked) figure img{background:#fff}\n"
      "body:has(#ground-black:checked) figure img{background:#000}\n"
      "figcaption{font-variant-numeric:tabular-nums}\n"
      ".none{height:60px;line-height:60px;border:1px dashed #bbb;color:#b00020}\n"
      "</style>\n</head>\n<body>\n<h1>Palette quantiser beside pngquant</h1>\n";
  html += "<p>" + sizes +
          ". The quantiser beside pngquant <code>--speed 4</code> (<code>--nofs</code> without dither): PSNR in dB "
          "against the source with both composited over white / black (capped at " +
          fixed(kPsnrCap, 0) +
          "), mean and worst; time per image on one core. pngquant's time includes its PNG decode, which this "
          "process does in " +
          fixed(decodeMs) + " ms per image.</p>\n";
  html += tableHtml(rows);
  html +=
      "<p>For each row: the worst images (ours) and the largest shortfalls against pngquant, quantised again "
      "for the pictures. Each picture is point-sampled down to at most " +
      side + "&times;" + side +
      " pixels, so that it shows only the result's own colours; a small one is enlarged by a whole factor. "
      "Captions give PSNR over white (w) and black (b).</p>\n"
      "<p>Ground: <label><input type=\"radio\" name=\"ground\" id=\"ground-check\" checked> checkerboard</label> "
      "<label><input type=\"radio\" name=\"ground\" id=\"ground-white\"> white</label> "
      "<label><input type=\"radio\" name=\"ground\" id=\"ground-black\"> black</label></p>\n";
  for (const Row& row : rows) {
    if (!row.mine.empty()) html += rowSection(row, settings, work);
  }
  return html + "</body>\n</html>\n";
}

// Options come strictly in pairs of name and value. False, for an unknown name or a missing value,
// makes main print the usage.
bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Tested before the name is looked at, so an option at the end without a value is refused and
    // argv is not read past its last argument.
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (option == "--icons")
      settings.icons = value;
    else if (option == "--icon-count")
      settings.iconCount = std::atoi(value.c_str());
    else if (option == "--photos")
      settings.photos = value;
    else if (option == "--photo-count")
      settings.photoCount = std::atoi(value.c_str());
    else if (option == "--pngquant")
      settings.pngquant = value;
    else if (option == "--repeat")
      settings.repeat = std::max(1, std::atoi(value.c_str()));
    else if (option == "--worst")
      settings.worst = std::atoi(value.c_str());
    else if (option == "--page")
      settings.page = value;
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  // Problems that end the run return 2; a quantiser failing on an image is counted in the tables
  // instead and leaves the status at 0.
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: quantise_bench [--icons DIR] [--icon-count N] [--photos DIR] [--photo-count N] "
                 "[--pngquant PROGRAM] [--repeat N] [--worst N] [--page FILE.html]\n");
    return 2;
  }
  /* one core for this process and the pngquant processes it starts */
  cpu_set_t cpus;
  // The mask is set before images are loaded or programs started. Child processes inherit it,
  // which puts pngquant on the same core.
  CPU_ZERO(&cpus);
  CPU_SET(sched_getcpu(), &cpus);
  sched_setaffinity(0, sizeof cpus, &cpus);

  std::vector<std::pair<std::string, std::vector<Image>>> sets;
  {
    const std::vector<fs::path> pngs = filesBelow(settings.icons, {".png"});
    std::vector<Image> icons;
    // With 1050 files and 100 icons wanted the step is 10, which takes files 0, 10, 20 and so on,
    // spread over the list. Fewer files than wanted give a step of 1, and the inner maximum avoids
    // a division by 0.
    const size_t step = std::max<size_t>(1, pngs.size() / static_cast<size_t>(std::max(1, settings.iconCount)));
    for (size_t i = 0; i < pngs.size() && static_cast<int>(icons.size()) < settings.iconCount; i += step) {
      Raster raster;
      // A file that does not decode takes up no place in the count; the loop goes on to the next
      // step.
      if (decodePng(pngs[i].string(), raster)) icons.push_back(imageOf(raster, pngs[i].string()));
    }
    sets.emplace_back("icons", std::move(icons));
    const std::vector<fs::path> jpegs = filesBelow(settings.photos, {".jpg", ".jpeg"});
    std::vector<Image> photos;
    for (size_t i = 0; i < jpegs.size() && static_cast<int>(photos.size()) < settings.photoCount; ++i) {
      Raster raster;
      // The full-size photo is dropped at once and just the 320x240 version is kept.
      if (readJpegImage(raster, jpegs[i].c_str()).ok()) photos.push_back(photoOf(imageOf(raster, jpegs[i].string())));
    }
    sets.emplace_back("photos", std::move(photos));
  }
  // Lives until main returns, as the page needs it too. The error paths below use return, not
  // exit, so that the destructor runs and clears the directory.
  const WorkDirectory work;
  if (work.path().empty()) return 2;

  std::vector<Row> rows;
  std::vector<double> decode;
  std::string sizes;
  // Bound by reference, so that the address of images stored in the rows is that of the vector in
  // sets and not of a copy.
  for (const auto& [setName, images] : sets) {
    std::printf("%s: %zu images\n", setName.c_str(), images.size());
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(images.size()) + " " + setName;
    for (const int colours : {256, 16, 2}) {
      for (const bool dither : {false, true}) rows.push_back({setName, colours, dither, &images, {}, {}});
    }
    // The six rows just added are three colour counts times two dither settings; the number must
    // change with those lists.
    const size_t first = rows.size() - 6;
    for (const Image& image : images) {
      // Written once per image: the decode timing and the pngquant runs of the six rows all read
      // this one file.
      const Result written = writeSource(work, image);
      if (!written.ok()) {
        std::fprintf(stderr, "%s: %s\n", image.name.c_str(), written.cause.c_str());
        return 2;
      }
      decode.push_back(decodeSeconds(work.sourcePng(), settings.repeat));
      for (size_t r = first; r < rows.size(); ++r) {
        // Ours and pngquant take turns on the same image and setting, so a slow phase of the
        // machine tends to touch both. Keeping just the outcome lets the result images go.
        rows[r].mine.push_back(ours(image, rows[r].colours, rows[r].dither, settings.repeat).outcome);
        rows[r].theirs.push_back(pngquant(settings.pngquant, image, work.sourcePng(), work.path(), rows[r].colours,
                                          rows[r].dither, settings.repeat)
                                     .outcome);
      }
    }
  }

  printTable(rows);
  double decodeMean = 0.0;
  for (const double d : decode) decodeMean += d;
  // Taken over the images of both sets together. Without images there is nothing to divide by and
  // the mean is 0.
  decodeMean = decode.empty() ? 0.0 : decodeMean / static_cast<double>(decode.size());
  std::printf("\nthis process's PNG decode of the same files (part of pngquant's time): %.2f ms per image\n",
              decodeMean * 1e3);
  printWorst(rows, settings.worst);

  if (!settings.page.empty()) {
    // Made after the tables are printed, so the measured results are already out if making or
    // writing the page fails.
    const std::string page = pageOf(rows, sizes, decodeMean * 1e3, settings, work);
    const Result written = writeWholeFile(settings.page, page.data(), page.size());
    if (!written.ok()) {
      std::fprintf(stderr, "%s: %s\n", settings.page.c_str(), written.cause.c_str());
      return 2;
    }
    std::printf("\npage: %s\n", fs::absolute(settings.page).c_str());
  }
  return 0;
}
