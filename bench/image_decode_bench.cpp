// Decoding speed of 1920x1080 pictures into frames, side by side with the
// plain library loops (libjpeg as djpeg drives it, libpng's row reader) and
// ImageMagick on the same files. Counters: Mpixel/s; compare the pairs.
//
// JpegAgainstPeers: JPEG pictures from 640x480 to 8000x6000 decoded into
// frames, against plain libjpeg(-turbo) decoding into a four-byte buffer of
// the same size in this process (a fresh buffer each time, and one buffer
// used again), five rounds in the same run; the counters are the times
// (median) and the ratios ours/peer (min and median of the rounds), and the
// program ends with those ratios for every size.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/CounterReporter.h"
#include "bench/PlainDecode.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/image/Image.h"

namespace {
using Bytes = std::vector<unsigned char>;
constexpr int kW = 1920, kH = 1080;
constexpr double kMpixel = kW * kH / 1e6;
const char* kConvert = "/usr/bin/convert-im6.q16";

struct Fixtures {
  std::string dir;
  std::map<std::string, Bytes> files;
  Fixtures() {
    char tmpl[] = "/tmp/qjn-image-bench-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const std::string src = dir + "/src.ppm";
    run(std::string(kConvert) + " rose: -resize 1920x1080! -attenuate 0.4 +noise Gaussian " + src);
    const std::string c = std::string(kConvert) + " " + src + " ";
    make("base.jpg", c + "-quality 85");
    make("prog.jpg", c + "-quality 85 -interlace JPEG");
    make("rgb.png", c + "-define png:color-type=2");
    make("rgba.png", c + "-alpha set -channel A -fx 'i/w' +channel -define png:color-type=6");
    make("interlaced.png", c + "-interlace PNG -define png:color-type=2");
    make("palette.gif", c + "+dither -colors 256");
    make("truecolor.bmp", c + "-type truecolor bmp3:");
  }
  ~Fixtures() { run("rm -rf '" + dir + "'"); }
  static void run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  }
  void make(const std::string& name, const std::string& cmd) {
    const bool prefixed = cmd.back() == ':';
    run(cmd + (prefixed ? "" : " ") + dir + "/" + name);
    std::ifstream in(dir + "/" + name, std::ios::binary);
    files[name] = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
};

const Fixtures& fixtures() {
  static Fixtures f;
  return f;
}

void rate(benchmark::State& state) {
  state.counters["Mpixel/s"] = benchmark::Counter(kMpixel, benchmark::Counter::kIsIterationInvariantRate);
}

void Image_create(benchmark::State& state, const char* name) {
  static bool registry = (WinObj::InitialObjMan(), true);
  (void)registry;
  const Bytes& data = fixtures().files.at(name);
  for (auto _ : state) {
    _Image image;
    if (image.create(data.data(), static_cast<long>(data.size())) != 1) state.SkipWithError("decode failed");
    image.remove();
  }
  rate(state);
}

// What djpeg does for PPM output, without the writing.
void Plain_libjpeg(benchmark::State& state, const char* name) {
  const Bytes& data = fixtures().files.at(name);
  std::vector<unsigned char> out(size_t(kW) * kH * 3);
  for (auto _ : state) {
    benchdecode::plainJpeg(data.data(), data.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  rate(state);
}

// libpng's whole-image reader with the same transformations.
void Plain_libpng(benchmark::State& state, const char* name) {
  const Bytes& data = fixtures().files.at(name);
  std::vector<unsigned char> out(size_t(kW) * kH * 4);
  for (auto _ : state) {
    if (!benchdecode::plainPng(data.data(), data.size(), out)) {
      state.SkipWithError("libpng refused the picture");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  rate(state);
}

double seconds(const std::string& cmd) {
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ImageMagick's decode: the time of a run reading the file eleven times
// less that of a run reading it once, per read (start-up cancels out).
void ImageMagick(benchmark::State& state, const char* name) {
  const std::string file = fixtures().path(name);
  std::string many;
  for (int i = 0; i < 11; ++i) many += " '" + file + "'";
  for (auto _ : state) {
    double one = seconds(std::string(kConvert) + " '" + file + "' null: 2>/dev/null");
    double eleven = seconds(std::string(kConvert) + many + " null: 2>/dev/null");
    if (one < 0 || eleven < 0) state.SkipWithError("convert failed");
    state.SetIterationTime((eleven - one) / 10);
  }
  rate(state);
}

// One JPEG file of the given size (noise, so that it decodes like a photo).
const Bytes& jpegOfSize(int w, int h, std::string& file) {
  static std::map<std::pair<int, int>, Bytes> made;
  file = fixtures().path("size-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
  auto it = made.find({w, h});
  if (it != made.end()) return it->second;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  Fixtures::run(std::string(kConvert) + " rose: -resize " + size + "! -attenuate 0.4 +noise Gaussian -quality 85 '" +
                file + "'");
  std::ifstream in(file, std::ios::binary);
  return made[{w, h}] = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// libjpeg into a four-byte buffer, the library writing each pixel as it
// comes (no pass of ours).
void plainFourBytes(const Bytes& data, unsigned char* out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), data.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_RGBX;
  jpeg_start_decompress(&cinfo);
  const size_t rowBytes = size_t(cinfo.output_width) * 4;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out + size_t(cinfo.output_scanline) * rowBytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// A fresh buffer per picture, as a decoder that hands its picture on needs,
// with the huge-page advice the frames get.
void plainFreshBuffer(const Bytes& data, size_t bytes) {
  std::unique_ptr<unsigned char[]> out(new unsigned char[bytes]);
  constexpr size_t kHugePage = size_t(2) << 20;
  if (bytes >= 2 * kHugePage) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(out.get()) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(out.get()) + bytes) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  plainFourBytes(data, out.get());
  benchmark::DoNotOptimize(out.get());
}

constexpr int kRounds = 5;
using Rounds = std::array<double, kRounds>;

// The ratio lines printed at the end, by picture size.
std::map<std::string, std::string>& jpegLines() {
  static std::map<std::string, std::string> lines;
  return lines;
}

// Seconds one call of f takes.
template <class F>
double timed(F f) {
  const double t0 = now();
  f();
  return now() - t0;
}

// Each round times every way on the same file, repeating small pictures so
// that a measure lasts about 0.1 s; the ways take turns decode by decode, so
// that none always comes first. The ratios are taken within a round.
// "plain" decodes into a fresh buffer of the frame's size each time;
// "plain_touched" into one buffer used again, whose pages are all there
// already (the decoding alone, without the kernel's work for fresh memory).
void JpegAgainstPeers(benchmark::State& state, int w, int h) {
  static bool registry = (WinObj::InitialObjMan(), true);
  (void)registry;
  std::string file;
  const Bytes& data = jpegOfSize(w, h, file);
  const size_t bytes = size_t(w) * h * 4;
  std::vector<unsigned char> touched(bytes, 0);
  const int reps = std::max(1, static_cast<int>(1e7 / (double(w) * h)));
  Rounds ours{}, plain{}, plainTouched{};
  bool failed = false;
  auto decodeOurs = [&] {
    _Image image;
    failed |= image.create(data.data(), static_cast<long>(data.size())) != 1;
    image.remove();
  };
  // The first big buffers of a process are slower (memory the system
  // never gave it before), whoever asks first: one untimed run each.
  decodeOurs();
  plainFreshBuffer(data, bytes);
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      ours[round] = plain[round] = plainTouched[round] = 0;
      for (int i = 0; i < reps; ++i) {
        ours[round] += timed(decodeOurs) / reps;
        plain[round] += timed([&] { plainFreshBuffer(data, bytes); }) / reps;
        plainTouched[round] += timed([&] { plainFourBytes(data, touched.data()); }) / reps;
      }
    }
  }
  if (getenv("QJN_BENCH_ROUNDS"))
    for (int i = 0; i < kRounds; ++i)
      std::fprintf(stderr, "%dx%d round %d: ours %.1f plain %.1f touched %.1f ms\n", w, h, i, ours[i] * 1e3,
                   plain[i] * 1e3, plainTouched[i] * 1e3);
  if (failed) state.SkipWithError("a decode failed");
  benchmark::DoNotOptimize(touched.data());
  auto ratios = [&](const Rounds& peer, const std::string& name) {
    std::vector<double> r(kRounds);
    for (int i = 0; i < kRounds; ++i) r[i] = ours[i] / peer[i];
    const Spread s = spreadOf(r);
    state.counters[name + "_min"] = s.min;
    state.counters[name + "_med"] = s.median;
    return s;
  };
  auto medianMs = [](const Rounds& r) { return spreadOf(std::vector<double>(r.begin(), r.end())).median * 1e3; };
  state.counters["ours_ms"] = medianMs(ours);
  state.counters["plain_ms"] = medianMs(plain);
  state.counters["touched_ms"] = medianMs(plainTouched);
  const Spread fresh = ratios(plain, "vs_plain");
  const Spread reused = ratios(plainTouched, "vs_touched");
  char line[256];
  std::snprintf(line, sizeof line,
                "%5dx%-5d ours %.2f ms; ours / libjpeg fresh buffer %.2f (min) / %.2f (median), "
                "ours / libjpeg buffer in use %.2f (min) / %.2f (median) (goal within 1.15: %s)",
                w, h, medianMs(ours), fresh.min, fresh.median, reused.min, reused.median,
                goalVerdict(reused.median <= 1.15));
  jpegLines()[std::to_string(w * h + 100000000)] = line;
}
}  // namespace

BENCHMARK_CAPTURE(JpegAgainstPeers, 640x480, 640, 480)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegAgainstPeers, 1280x720, 1280, 720)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegAgainstPeers, 1920x1080, 1920, 1080)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegAgainstPeers, 4000x3000, 4000, 3000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JpegAgainstPeers, 8000x6000, 8000, 6000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Image_create, jpeg_baseline, "base.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plain_libjpeg, jpeg_baseline, "base.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Image_create, jpeg_progressive, "prog.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plain_libjpeg, jpeg_progressive, "prog.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Image_create, png_rgb, "rgb.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plain_libpng, png_rgb, "rgb.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Image_create, png_rgba, "rgba.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plain_libpng, png_rgba, "rgba.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Image_create, png_interlaced, "interlaced.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plain_libpng, png_interlaced, "interlaced.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Image_create, gif_256, "palette.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImageMagick, gif_256, "palette.gif")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(Image_create, bmp_24, "truecolor.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImageMagick, bmp_24, "truecolor.bmp")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(ImageMagick, jpeg_baseline, "base.jpg")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(ImageMagick, png_rgb, "rgb.png")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!jpegLines().empty()) std::printf("\nJPEG against libjpeg in this process (goal within 1.15 into a buffer in use):\n");
  for (const auto& [size, line] : jpegLines()) std::printf("%s\n", line.c_str());
  return 0;
}
