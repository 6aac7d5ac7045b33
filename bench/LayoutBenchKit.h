// Shared by the page benchmarks: the generated words, the toolkit's fonts
// (the cell engine or Liberation Sans as system font), litehtml's container
// with the same text widths.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "layout/font/HTMLFont.h"
#include "layout/tests/support/CellFont.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/WinObj.h"

#ifdef QJN_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace benchkit {

inline std::string words(int n, int seed) {
  static const char* const kWords[] = {"set", "top", "box", "channel", "signage", "remote", "picture",
                                       "a", "layout", "stream"};
  std::string t;
  for (int i = 0; i < n; ++i) {
    if (i) t += ' ';
    t += kWords[(i * 7 + seed) % 10];
  }
  return t;
}

// The toolkit's fonts: the cell engine or Liberation Sans as system font.
class Fonts {
 public:
  explicit Fonts(bool sans) {
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    if (sans) {
      const std::string path = root.host("/fonts/sans.ttf");
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", path);
      zelGUI_AddFont(zeldrv_freetype_CreateFont("/fonts/sans.ttf", 8, 16), "sans");
    } else {
      zelGUI_AddFont(makeCellFont(), "cell");
    }
    const long widths[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
    const long heights[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
    HTMLFontInitFontSize(widths, heights);
  }
  ~Fonts() {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    WinObj::ReleaseObjMan();
  }

 private:
  platform::TempBoxRoot root;
};

#ifdef QJN_HAVE_LITEHTML
class CellContainer : public litehtml::document_container {
 public:
  explicit CellContainer(bool sans) : m_sans(sans) {}
  uint64_t calls = 0;
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->height = 16;
      fm->ascent = 12;
      fm->descent = 4;
      fm->x_height = 8;
    }
    return 1;
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr) override {
    ++calls;
    const int n = static_cast<int>(std::strlen(text));
    return m_sans ? zelFont_GetTextWidth(nullptr, text, n, 8, 16, 0) : n * 8;
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "cell"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client.x = client.y = 0;
    client.width = 640;
    client.height = 480;
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 640;
    media.height = media.device_height = 480;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  bool m_sans;
};

#endif

}  // namespace benchkit
