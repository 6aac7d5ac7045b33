// The video layers' pictures: how a viewer's screen is composed from the OSD
// and the layers, the layer files a tool reads, and the simulated decoder
// decoding real transport streams (made by ffmpeg) into the layer's
// rectangle and following its changes.
#include <fcntl.h>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/DisplayScreen.h"
#include "platform/FbDevice.h"
#include "platform/LogWriter.h"
#include "platform/MediaDecoder.h"
#include "platform/TempBoxRoot.h"
#include "platform/VideoLayerStore.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

using platform::VideoLayerPicture;

VideoLayerPicture solid(int layer, int x, int y, unsigned w, unsigned h, uint32_t colour, unsigned opacity = 255,
                        int level = 0) {
  VideoLayerPicture p;
  p.layer = layer;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  p.opacity = opacity;
  p.level = level;
  p.pixels.assign(size_t{w} * h, colour);
  return p;
}

struct ComposeCase {
  const char* name;
  uint32_t osd;                          // every OSD pixel
  std::vector<VideoLayerPicture> layers;
  int originX;                           // of the one-row screen of 4 pixels
  std::vector<uint32_t> expected;
};

TEST(VideoLayers, ComposesTheOsdOverTheLayersAsTheMixerDoes) {
  const uint32_t red = 0xffff0000, blue = 0xff0000ff, clear = 0x00000000, black = 0xff000000;
  const ComposeCase cases[] = {
      {"no layer: see-through osd is black", clear, {}, 0, {black, black, black, black}},
      {"no layer: a see-through pixel's colour does not show", 0x00ffffff, {}, 0, {black, black, black, black}},
      {"no layer: half see-through osd over black", 0x80ffffff, {}, 0,
       {0xff808080, 0xff808080, 0xff808080, 0xff808080}},
      {"no layer: opaque osd as it is", 0xff00ff00, {}, 0, {0xff00ff00, 0xff00ff00, 0xff00ff00, 0xff00ff00}},
      {"a hidden layer is black", clear, {solid(3, 0, 0, 4, 1, red, 0)}, 0, {black, black, black, black}},
      {"a layer without a picture is black", clear, {solid(3, 0, 0, 0, 0, red)}, 0, {black, black, black, black}},
      {"see-through osd shows the picture, black beside it", clear, {solid(3, 1, 0, 2, 1, red)}, 0,
       {0xff000000, red, red, 0xff000000}},
      {"opaque osd covers the picture", 0xff00ff00, {solid(3, 0, 0, 4, 1, red)}, 0,
       {0xff00ff00, 0xff00ff00, 0xff00ff00, 0xff00ff00}},
      {"half see-through osd blends", 0x80ffffff, {solid(3, 0, 0, 4, 1, 0xff000000)}, 0,
       {0xff808080, 0xff808080, 0xff808080, 0xff808080}},
      {"a fading layer blends with black", clear, {solid(3, 0, 0, 4, 1, 0xffff0000, 128)}, 0,
       {0xff800000, 0xff800000, 0xff800000, 0xff800000}},
      {"picture in picture over the main video", clear, {solid(3, 0, 0, 4, 1, red), solid(2, 2, 0, 2, 1, blue)}, 0,
       {red, red, blue, blue}},
      {"a higher level wins", clear, {solid(3, 0, 0, 4, 1, red, 255, 1), solid(2, 2, 0, 2, 1, blue)}, 0,
       {red, red, red, red}},
      {"a rectangle of the screen", clear, {solid(3, 5, 0, 2, 1, red)}, 4, {0xff000000, red, red, 0xff000000}},
  };
  for (const ComposeCase& c : cases) {
    std::vector<uint32_t> screen(4, c.osd);
    platform::composeScreen(screen.data(), 4, 1, c.originX, 0, c.layers);
    EXPECT_EQ(screen, c.expected) << c.name;
  }
}

TEST(VideoLayers, LayerFilesCarryPictureAndPlace) {
  platform::TempBoxRoot root;
  auto file = platform::VideoLayerFile::open(3, 64);
  ASSERT_TRUE(file);
  uint32_t* pixels = file->begin(4, 2);
  for (uint32_t i = 0; i < 8; ++i) pixels[i] = 0xff000000u | i;
  file->commit(10, 20, 200, 1);

  VideoLayerPicture got;
  ASSERT_TRUE(platform::readVideoLayer(root.host("/dev/video3"), &got));
  EXPECT_EQ(got.x, 10);
  EXPECT_EQ(got.y, 20);
  EXPECT_EQ(got.width, 4u);
  EXPECT_EQ(got.height, 2u);
  EXPECT_EQ(got.opacity, 200u);
  EXPECT_EQ(got.level, 1);
  EXPECT_EQ(got.pixels[7], 0xff000007u);

  // A picture larger than the file holds is none.
  file->begin(100, 100);
  file->commit(0, 0, 255, 0);
  ASSERT_TRUE(platform::readVideoLayer(root.host("/dev/video3"), &got));
  EXPECT_EQ(got.width, 0u);

  file.reset();
  EXPECT_FALSE(platform::readVideoLayer(root.host("/dev/video2"), &got));
  std::ofstream(root.host("/dev/video2")) << "not a layer";
  EXPECT_FALSE(platform::readVideoLayer(root.host("/dev/video2"), &got));
  platform::removeVideoLayerFiles();
  EXPECT_FALSE(std::filesystem::exists(root.host("/dev/video2")));
  EXPECT_FALSE(std::filesystem::exists(root.host("/dev/video3")));
}

// ffmpeg's SMPTE colour bars: the top two thirds hold seven bars of 75 %.
struct Bar {
  int index;
  int r, g, b;
};
constexpr Bar kBars[] = {{0, 191, 191, 191}, {1, 191, 191, 0}, {3, 0, 191, 0}, {5, 191, 0, 0}, {6, 0, 0, 191}};

bool barsShown(const VideoLayerPicture& p, std::string* why) {
  for (const Bar& bar : kBars) {
    const unsigned x = p.width * (2 * bar.index + 1) / 14, y = p.height / 3;
    const uint32_t c = p.pixels[size_t{y} * p.width + x];
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    if (std::abs(r - bar.r) > 24 || std::abs(g - bar.g) > 24 || std::abs(b - bar.b) > 24) {
      *why = "bar " + std::to_string(bar.index) + " is " + std::to_string(r) + "," + std::to_string(g) + "," +
             std::to_string(b);
      return false;
    }
  }
  return true;
}

class DecodedLayers : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    platform::resetFbDevice();
    // The output runs at the frame buffer's size, as the sample box's does.
    std::filesystem::create_directories(root_.path() + "/etc");
    std::ofstream(root_.host(platform::kOutputModeFile)) << "1280_720\n";
    platform::resetDisplayScreenForTest();
    platform::setDecoderPacing(false);
    fb_ = platform::fbOpen("/dev/fb0");
    ASSERT_GE(fb_, 0);
    base_ = platform::fbMap(fb_, kScreenBytes);
    ASSERT_NE(base_, MAP_FAILED);
  }
  void TearDown() override {
    if (screen_) screen_->Release(screen_);
    if (base_ != MAP_FAILED) platform::fbUnmap(base_, kScreenBytes);
    if (fb_ >= 0) platform::fbClose(fb_);
    platform::setDecoderPacing(true);
    platform::resetDisplayScreenForTest();
    platform::resetFbDevice();
  }

  // A two-second clip of colour bars in `codec`, in a transport stream.
  std::string makeClip(const char* codec) {
    const std::string path = root_.path() + "/clip.ts";
    const std::string command = std::string("/usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i ") +
                                "smptebars=duration=2:size=320x180:rate=25 -c:v " + codec +
                                " -pix_fmt yuv420p -f mpegts " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  void play(const std::string& clip) {
    std::ifstream in(clip, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(bytes.empty());
    platform::decoderReset();
    const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
    ASSERT_GE(h, 0);
    for (size_t at = 0; at < bytes.size(); at += 1316) {
      const size_t n = std::min<size_t>(1316, bytes.size() - at);
      ASSERT_EQ(platform::mediaDeviceWrite(h, bytes.data() + at, n), static_cast<ssize_t>(n));
    }
    platform::mediaDeviceClose(h);
  }

  // The main video layer at (100, 50), 640 x 360, opaque, showing this
  // codec's colour bars.
  void showBars(platform::DisplayLayer** layer, VideoLayerPicture* shown) {
    ASSERT_EQ(platform::getDisplayLayer(nullptr, 3, layer), DFB_OK);
    (*layer)->SetScreenRectangle(*layer, 100, 50, 640, 360);
    (*layer)->SetOpacity(*layer, 255);
    ASSERT_NO_FATAL_FAILURE(play(makeClip(GetParam())));
    std::string why;
    *shown = waitFor([&](const VideoLayerPicture& l) { return l.width == 640 && barsShown(l, &why); });
  }

  // Polls the main video layer's file until `done` holds; bounded.
  template <typename Done>
  VideoLayerPicture waitFor(Done done) {
    VideoLayerPicture p;
    const auto deadline = std::chrono::steady_clock::now() + loadwait::scaled(std::chrono::seconds(60));
    while (std::chrono::steady_clock::now() < deadline) {
      if (platform::readVideoLayer(root_.host("/dev/video3"), &p) && done(p)) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the layer never showed it";
    return p;
  }

  static constexpr size_t kScreenBytes = size_t{1280} * 720 * 4;
  platform::TempBoxRoot root_;
  int fb_ = -1;
  void* base_ = MAP_FAILED;
  platform::DisplayScreen* screen_ = nullptr;
};

TEST_P(DecodedLayers, ShowTheStreamsPictureInTheLayersRectangleAndFollowIt) {
  platform::DisplayLayer* layer = nullptr;
  VideoLayerPicture p;
  ASSERT_NO_FATAL_FAILURE(showBars(&layer, &p));
  std::string why;
  EXPECT_EQ(p.height, 360u);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(p.opacity, 255u) << why;

  // The stream has ended; a new place and a fade still reach the picture.
  layer->SetScreenRectangle(layer, 0, 0, 320, 180);
  layer->SetOpacity(layer, 100);
  p = waitFor([&](const VideoLayerPicture& l) { return l.width == 320 && l.opacity == 100; });
  EXPECT_EQ(p.height, 180u);
  EXPECT_TRUE(barsShown(p, &why)) << why;

  // On a 720x576 output the rectangle is in that grid, the OSD scaled to it.
  DFBScreenEncoderConfig pal{};
  ASSERT_EQ(platform::getDisplayScreen(nullptr, 0, &screen_), DFB_OK);
  ASSERT_EQ(screen_->GetEncoderConfiguration(screen_, 1, &pal), DFB_OK);
  pal.resolution = DSOR_720_576;
  platform::setEncoderConfigurationForTest(1, pal);
  layer->SetScreenRectangle(layer, 360, 288, 360, 288);
  p = waitFor([&](const VideoLayerPicture& l) { return l.x == 640; });
  EXPECT_EQ(p.y, 360);
  EXPECT_EQ(p.width, 640u);
  EXPECT_EQ(p.height, 360u);
  layer->Release(layer);
}

// A stream damaged on its way (transport packets lost): the decoding
// library's complaints go to the decoder log under the box root, not to the
// box's terminal, and the picture is still shown.
TEST_P(DecodedLayers, ADamagedStreamsLibraryMessagesGoToTheDecoderLogNotTheTerminal) {
  const std::string clip = makeClip(GetParam());
  std::ifstream in(clip, std::ios::binary);
  const std::vector<char> whole(std::istreambuf_iterator<char>(in), {});
  std::vector<char> damaged;
  constexpr size_t kPacket = 188;
  for (size_t at = 0, n = 0; at + kPacket <= whole.size(); at += kPacket, ++n)
    if (n < 200 || n % 25 != 0) damaged.insert(damaged.end(), whole.begin() + at, whole.begin() + at + kPacket);
  const std::string path = root_.path() + "/damaged.ts";
  std::ofstream(path, std::ios::binary).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));

  const std::string log = root_.host(platform::kDecoderLog);
  ::testing::internal::CaptureStderr();
  play(path);
  const auto deadline = std::chrono::steady_clock::now() + loadwait::scaled(std::chrono::seconds(60));
  while (platform::readLogLines(platform::kDecoderLog).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string why;
  waitFor([&](const VideoLayerPicture& l) { return l.width > 0 && barsShown(l, &why); });
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> lines = platform::readLogLines(platform::kDecoderLog);
  ASSERT_FALSE(lines.empty()) << "nothing in " << log << "; the terminal had: " << terminal;
  for (const std::string& line : lines) EXPECT_FALSE(line.empty());
  // The library names its part and context: "[mpegts @ 0x...] ...".
  EXPECT_EQ(terminal.find(" @ 0x"), std::string::npos) << terminal;
}

// A new stream takes the last one's picture off at once: until its own
// pictures come, nothing shown can pass for them, however late the
// decoding thread (which runs at a low priority) comes to the new stream.
TEST_P(DecodedLayers, ANewStreamTakesTheLastOnesPictureOffAtOnce) {
  platform::DisplayLayer* layer = nullptr;
  VideoLayerPicture p;
  ASSERT_NO_FATAL_FAILURE(showBars(&layer, &p));

  platform::decoderReset();
  const std::string file = root_.host("/dev/video3");
  ASSERT_TRUE(platform::readVideoLayer(file, &p));
  EXPECT_EQ(p.width, 0u);
  // Nor does it come back while the new stream has sent nothing.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
  ASSERT_TRUE(platform::readVideoLayer(file, &p));
  EXPECT_EQ(p.width, 0u);
  EXPECT_EQ(p.height, 0u);
  layer->Release(layer);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DecodedLayers, ::testing::Values("mpeg2video", "libx264"));

}  // namespace
