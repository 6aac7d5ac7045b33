// A decode inside a budget's scope takes what the picture keeps (its frames'
// pixels, an animation's composition) before it allocates them; a picture
// that does not fit is refused whole, with nothing taken and no frame left.
#include "webbase/image/DecodeBudget.h"

#include "ImageTestKit.h"

namespace {

using namespace imagetest;

class CountingBudget : public DecodeBudget {
 public:
  explicit CountingBudget(size_t limit) : m_limit(limit) {}
  bool take(size_t bytes) override {
    if (bytes > m_limit - m_used) return false;
    m_used += bytes;
    return true;
  }
  size_t used() const { return m_used; }

 private:
  size_t m_limit;
  size_t m_used = 0;
};

class ImageBudget : public RegistryTest {};

struct Picture {
  const char* name;
  Bytes data;
  size_t keeps;  // what its decode keeps
};

std::vector<Picture> pictures() {
  constexpr size_t w = 64, h = 32;
  std::vector<Picture> out;
  auto made = [&](const char* name, const std::string& args, size_t keeps) {
    const std::string file = path(name);
    EXPECT_TRUE(sh(std::string(kConvert) + " -size 64x32 " + args + " '" + file + "'")) << name;
    out.push_back({name, readFile(file), keeps});
  };
  made("rgb.png", "gradient:red-blue -type TrueColor", w * h * 4);
  made("rgba.png", "xc:none -fill red -draw 'rectangle 0,0 10,10' -type TrueColorAlpha", w * h * 4 + w * h);
  // JPEG rows keep one spare row.
  made("grey.jpg", "gradient:white-black", w * 4 * (h + 1));
  made("rgb.bmp", "gradient:red-green -type TrueColor", w * h * 4);
  GifFile gif = screenOf(int(w), int(h));
  gif.frames = {solidFrame(0, 0, int(w), int(h), 1), solidFrame(8, 8, 16, 8, 2)};
  // Each frame's pixels and palette, then the animation's composition.
  out.push_back({"two.gif", writeGif(gif), (w * h + 1024) + (16 * 8 + 1024) + w * h * 2});
  return out;
}

TEST_F(ImageBudget, PicturesTakeWhatTheyKeepOrAreRefusedWhole) {
  for (const Picture& p : pictures()) {
    SCOPED_TRACE(p.name);
    ASSERT_FALSE(p.data.empty());
    {
      CountingBudget budget(p.keeps);
      _Image image;
      const DecodeBudgetScope scope(&budget);
      EXPECT_EQ(decode(image, p.data), 1);
      EXPECT_TRUE(image.isValid());
      EXPECT_EQ(scope.taken(), p.keeps);
      EXPECT_EQ(budget.used(), p.keeps);
      EXPECT_FALSE(scope.refused());
      image.remove();
    }
    {
      CountingBudget budget(p.keeps - 1);
      _Image image;
      const DecodeBudgetScope scope(&budget);
      EXPECT_EQ(decode(image, p.data), 0);
      EXPECT_FALSE(image.isValid());
      EXPECT_TRUE(scope.refused());
      // What an animation took for its earlier frames is the caller's to
      // give back.
      EXPECT_EQ(budget.used(), scope.taken());
      image.remove();
    }
    // Outside a scope nothing is asked.
    _Image image;
    EXPECT_EQ(decode(image, p.data), 1);
    image.remove();
  }
}

}  // namespace
