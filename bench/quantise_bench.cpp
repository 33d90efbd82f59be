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
                    [--pngquant PROGRAM] [--repeat N] [--worst N]

   Prints one table row per set, colours and dither, then the worst
   images. The process and pngquant run pinned to the CPU it started on,
   pngquant with OMP_NUM_THREADS=1. */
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
#include <string>
#include <vector>

#include "dither.h"
#include "file_util.h"
#include "format_codes.h"
#include "jpeg_reader.h"
#include "output_file.h"
#include "palette_quantiser.h"
#include "png_reader.h"
#include "png_writer.h"
#include "raster.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kPsnrCap = 60.0;

struct Settings {
  std::string icons = "/usr/share/openclipart/png";
  int iconCount = 100;
  std::string photos = "/usr/share/backgrounds/mate/nature";
  int photoCount = 10;
  std::string pngquant = "pngquant";
  int repeat = 3;
  int worst = 5;
};

/* Straight RGBA, rows top-down. */
struct Image {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

std::vector<fs::path> filesBelow(const std::string& root, const std::vector<std::string>& suffixes) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string suffix = it->path().extension().string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end()) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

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
      out[3] = size == 4 ? p[3] : 255;
    }
  }
  return image;
}

/* BGRA rows of the image, as the core's readers give them. */
Raster rasterOf(const Image& image) {
  const size_t bytes = image.rgba.size();
  ByteBuffer storage;
  if (allocateBuffer(storage, bytes == 0 ? 1 : bytes) != 0) std::abort();
  for (size_t i = 0; i < bytes; i += 4) {
    storage[i] = image.rgba[i + 2];
    storage[i + 1] = image.rgba[i + 1];
    storage[i + 2] = image.rgba[i];
    storage[i + 3] = image.rgba[i + 3];
  }
  Raster raster;
  ownRows(raster, std::move(storage), image.width, image.height, 32, static_cast<int64_t>(image.width) * 4);
  return raster;
}

bool decodePng(const std::string& path, Raster& raster) {
  FilePtr stream(std::fopen(path.c_str(), "rb"));
  if (!stream) return false;
  return decodePngTrueColour(raster, stream.get(), path.c_str(), {.accept = InputAccept::kEveryValidFile}).ok();
}

/* The centred 4:3 part of the image, averaged down to 320x240. */
Image photoOf(const Image& source) {
  constexpr int32_t kWidth = 320, kHeight = 240;
  int64_t cropW = source.width, cropH = source.height;
  if (cropW * 3 > cropH * 4) {
    cropW = cropH * 4 / 3;
  } else {
    cropH = cropW * 3 / 4;
  }
  const int64_t left = (source.width - cropW) / 2, top = (source.height - cropH) / 2;
  Image photo{source.name, kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight * 4)};
  for (int32_t y = 0; y < kHeight; ++y) {
    const int64_t y0 = top + y * cropH / kHeight, y1 = std::max(y0 + 1, top + (y + 1) * cropH / kHeight);
    for (int32_t x = 0; x < kWidth; ++x) {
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
      const double shownA = a.rgba[i + c] * alphaA + ground * (1.0 - alphaA);
      const double shownB = b.rgba[i + c] * alphaB + ground * (1.0 - alphaB);
      squared += (shownA - shownB) * (shownA - shownB);
    }
  }
  const double mse = squared / (static_cast<double>(a.rgba.size()) / 4 * 3);
  if (mse <= 0.0) return kPsnrCap;
  return std::min(kPsnrCap, 10.0 * std::log10(255.0 * 255.0 / mse));
}

struct Outcome {
  double white = 0.0;
  double black = 0.0;
  double seconds = 0.0;
  bool ok = false;
};

/* The quantiser: histogram, palette, remap; the fastest of the repeats. */
Outcome ours(const Image& image, int colours, bool dither, int repeat) {
  const Raster raster = rasterOf(image);
  Outcome outcome;
  std::vector<uint8_t> indices(image.rgba.size() / 4);
  Palette palette;
  outcome.seconds = 1e9;
  for (int r = 0; r < repeat; ++r) {
    const auto start = Clock::now();
    ColourHistogram histogram({colours, kPrecisionArgb8888, -1});
    if (!histogram.add(raster).ok() || !quantisePalette(histogram, palette).ok()) return outcome;
    int32_t written = 0;
    const DitherChoice choice = dither ? DitherChoice(Dither::kFloydSteinberg) : DitherChoice();
    if (!remapPalettePixels(raster, palette, choice, kFormat32Pal256, indices.data(), written).ok()) return outcome;
    outcome.seconds = std::min(outcome.seconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  Image result{image.name, image.width, image.height, std::vector<uint8_t>(image.rgba.size())};
  for (size_t i = 0; i < indices.size(); ++i) {
    const RasterColor& c = palette.entries[indices[i]];
    result.rgba[i * 4] = static_cast<uint8_t>(c.red);
    result.rgba[i * 4 + 1] = static_cast<uint8_t>(c.green);
    result.rgba[i * 4 + 2] = static_cast<uint8_t>(c.blue);
    result.rgba[i * 4 + 3] = static_cast<uint8_t>(c.alpha);
  }
  outcome.white = psnrOver(image, result, 255);
  outcome.black = psnrOver(image, result, 0);
  outcome.ok = true;
  return outcome;
}

/* Runs a program to its end; its wall time in seconds, or a negative
   value when it did not exit with 0. */
double runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"OMP_NUM_THREADS=1"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0) variables.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1.0;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

Outcome pngquant(const Settings& settings, const Image& image, const std::string& sourcePng, const std::string& work,
                 int colours, bool dither) {
  Outcome outcome;
  const std::string output = work + "/pngquant-out.png";
  std::vector<std::string> arguments = {settings.pngquant, "--speed", "4", "--force", "--output", output};
  if (!dither) arguments.emplace_back("--nofs");
  arguments.push_back(std::to_string(colours));
  arguments.push_back(sourcePng);
  outcome.seconds = 1e9;
  for (int r = 0; r < settings.repeat; ++r) {
    const double seconds = runProgram(arguments);
    if (seconds < 0.0) return outcome;
    outcome.seconds = std::min(outcome.seconds, seconds);
  }
  Raster raster;
  if (!decodePng(output, raster)) return outcome;
  const Image result = imageOf(raster, image.name);
  outcome.white = psnrOver(image, result, 255);
  outcome.black = psnrOver(image, result, 0);
  outcome.ok = true;
  return outcome;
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

struct Row {
  std::string set;
  int colours;
  bool dither;
  std::vector<Outcome> mine;
  std::vector<Outcome> theirs;
};

struct Summary {
  double meanWhite = 0, meanBlack = 0, worstWhite = kPsnrCap, worstBlack = kPsnrCap, meanSeconds = 0;
  int count = 0;
};

Summary summarise(const std::vector<Outcome>& outcomes) {
  Summary s;
  for (const Outcome& o : outcomes) {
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

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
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
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: quantise_bench [--icons DIR] [--icon-count N] [--photos DIR] [--photo-count N] "
                 "[--pngquant PROGRAM] [--repeat N] [--worst N]\n");
    return 2;
  }
  /* one core for this process and the pngquant processes it starts */
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(sched_getcpu(), &cpus);
  sched_setaffinity(0, sizeof cpus, &cpus);

  std::vector<std::pair<std::string, std::vector<Image>>> sets;
  {
    const std::vector<fs::path> pngs = filesBelow(settings.icons, {".png"});
    std::vector<Image> icons;
    const size_t step = std::max<size_t>(1, pngs.size() / static_cast<size_t>(std::max(1, settings.iconCount)));
    for (size_t i = 0; i < pngs.size() && static_cast<int>(icons.size()) < settings.iconCount; i += step) {
      Raster raster;
      if (decodePng(pngs[i].string(), raster)) icons.push_back(imageOf(raster, pngs[i].string()));
    }
    sets.emplace_back("icons", std::move(icons));
    const std::vector<fs::path> jpegs = filesBelow(settings.photos, {".jpg", ".jpeg"});
    std::vector<Image> photos;
    for (size_t i = 0; i < jpegs.size() && static_cast<int>(photos.size()) < settings.photoCount; ++i) {
      Raster raster;
      if (readJpegImage(raster, jpegs[i].c_str()).ok()) photos.push_back(photoOf(imageOf(raster, jpegs[i].string())));
    }
    sets.emplace_back("photos", std::move(photos));
  }
  char pattern[] = "/tmp/quantise_bench.XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return 2;
  const std::string work = made;

  std::vector<Row> rows;
  std::vector<double> decode;
  for (const auto& [setName, images] : sets) {
    std::printf("%s: %zu images\n", setName.c_str(), images.size());
    for (const int colours : {256, 16, 2}) {
      for (const bool dither : {false, true}) rows.push_back({setName, colours, dither, {}, {}});
    }
    const size_t first = rows.size() - 6;
    for (const Image& image : images) {
      const std::string source = work + "/source.png";
      const Result written =
          writePngFile(source, image.rgba, static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height));
      if (!written.ok()) {
        std::fprintf(stderr, "%s: %s\n", image.name.c_str(), written.cause.c_str());
        return 2;
      }
      decode.push_back(decodeSeconds(source, settings.repeat));
      for (size_t r = first; r < rows.size(); ++r) {
        rows[r].mine.push_back(ours(image, rows[r].colours, rows[r].dither, settings.repeat));
        rows[r].theirs.push_back(pngquant(settings, image, source, work, rows[r].colours, rows[r].dither));
      }
    }
    fs::remove(work + "/source.png");
  }
  fs::remove(work + "/pngquant-out.png");
  fs::remove(work);

  std::printf("\nPSNR in dB against the source over white / black (capped at %.0f), mean and worst; ms per image\n",
              kPsnrCap);
  std::printf("%-7s %4s %-6s | %-27s | %-27s | %7s %7s %6s\n", "set", "cols", "dither", "ours: mean w/b, worst w/b",
              "pngquant: mean w/b, worst w/b", "ours ms", "pq ms", "ratio");
  for (const Row& row : rows) {
    if (row.mine.empty()) continue;
    const Summary a = summarise(row.mine), b = summarise(row.theirs);
    std::printf("%-7s %4d %-6s | %5.2f %5.2f  %5.2f %5.2f   | %5.2f %5.2f  %5.2f %5.2f   | %7.2f %7.2f %6.1f\n",
                row.set.c_str(), row.colours, row.dither ? "fs" : "none", a.meanWhite, a.meanBlack, a.worstWhite,
                a.worstBlack, b.meanWhite, b.meanBlack, b.worstWhite, b.worstBlack, a.meanSeconds * 1e3,
                b.meanSeconds * 1e3, a.meanSeconds > 0 ? b.meanSeconds / a.meanSeconds : 0.0);
    if (a.count != static_cast<int>(row.mine.size()) || b.count != static_cast<int>(row.theirs.size())) {
      std::printf("        (failed: ours %zu, pngquant %zu)\n", row.mine.size() - static_cast<size_t>(a.count),
                  row.theirs.size() - static_cast<size_t>(b.count));
    }
  }
  double decodeMean = 0.0;
  for (const double d : decode) decodeMean += d;
  std::printf("\nthis process's PNG decode of the same files (part of pngquant's time): %.2f ms per image\n",
              decode.empty() ? 0.0 : decodeMean / static_cast<double>(decode.size()) * 1e3);

  std::printf("\nworst images (ours, mean of white and black) and the largest shortfalls against pngquant:\n");
  for (const Row& row : rows) {
    if (row.mine.empty()) continue;
    std::vector<size_t> order(row.mine.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto mean = [](const Outcome& o) { return (o.white + o.black) / 2; };
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return mean(row.mine[x]) < mean(row.mine[y]); });
    std::printf("%s %d %s:\n", row.set.c_str(), row.colours, row.dither ? "fs" : "none");
    for (int k = 0; k < settings.worst && k < static_cast<int>(order.size()); ++k) {
      const size_t i = order[static_cast<size_t>(k)];
      std::printf("  %6.2f dB (pngquant %6.2f)  %s\n", mean(row.mine[i]), mean(row.theirs[i]),
                  fs::path(sets[row.set == "icons" ? 0 : 1].second[i].name).filename().c_str());
    }
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      return mean(row.mine[x]) - mean(row.theirs[x]) < mean(row.mine[y]) - mean(row.theirs[y]);
    });
    for (int k = 0; k < settings.worst && k < static_cast<int>(order.size()); ++k) {
      const size_t i = order[static_cast<size_t>(k)];
      const double delta = mean(row.mine[i]) - mean(row.theirs[i]);
      if (delta >= 0.0) break;
      std::printf("  %+6.2f dB against pngquant  %s\n", delta,
                  fs::path(sets[row.set == "icons" ? 0 : 1].second[i].name).filename().c_str());
    }
  }
  return 0;
}
