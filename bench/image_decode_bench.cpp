// Decoding speed of 1920x1080 pictures into frames, side by side with the
// plain library loops (libjpeg as djpeg drives it, libpng's row reader) and
// ImageMagick on the same files. Counters: Mpixel/s; compare the pairs.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>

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
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &out[size_t(cinfo.output_scanline) * cinfo.output_width * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
  rate(state);
}

struct MemReader {
  const Bytes* data;
  size_t at;
};
void readMem(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (r->at + n > r->data->size()) png_error(png, "short");
  std::memcpy(out, r->data->data() + r->at, n);
  r->at += n;
}

// libpng's whole-image reader with the same transformations.
void Plain_libpng(benchmark::State& state, const char* name) {
  const Bytes& data = fixtures().files.at(name);
  std::vector<unsigned char> out(size_t(kW) * kH * 4);
  std::vector<png_bytep> rows(kH);
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemReader reader{&data, 0};
    png_set_read_fn(png, &reader, readMem);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < kH; ++y) rows[y] = &out[size_t(y) * rowBytes];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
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
}  // namespace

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
