// Block boxes: their attributes and style sizes, their place in a line,
// floats and the line frames beside them, the width pass.
#include <gtest/gtest.h>

#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// APPLET stands for every block box that keeps the block box's layout.
class BlockBoxes : public testing::Test, public PageTest {
 protected:
  // The factory answers only for TAG_APPLET and gives null for other ids, so the spans and line
  // breaks in these tests do not become block boxes.
  BlockBoxes() {
    build.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
      return id == TAG_APPLET ? new _TagBlockBeh(node, d) : nullptr;
    });
  }
  // The cast is unchecked. It holds because the constructor's factory makes a _TagBlockBeh for
  // TAG_APPLET, so a test that sets another factory on build must keep that mapping before it
  // calls this.
  _TagBlockBeh* box(const char* attr, const char* text = "") {
    return static_cast<_TagBlockBeh*>(build.single(TAG_APPLET, attr, text));
  }
};

// The edges of m_rcBox are inclusive: a box 40 wide at x 16 ends at 55. The boxes from piecesOf
// end one past the last pixel, so two characters at 0 end at 16. Keep the two conventions apart
// when adding expected values.
Box boxOf(const _TagBlockBeh* b) { return {b->m_rcBox.left(), b->m_rcBox.top(), b->m_rcBox.right(), b->m_rcBox.bottom()}; }

TEST_F(BlockBoxes, AttributesAndStyleSizeTheBox) {
  constexpr long U = kBoxSizeUnset;
  struct Case {
    const char* sheet;
    const char* attr;
    // A percentage is held as a negative number, so 50% is -50, and kBoxSizeUnset marks a size
    // that nobody gave.
    long width, height;
    int align;
    long hspace, vspace;
    // The box as it stands before any layout. The horizontal space counts on both sides, so width
    // 50 with hspace 10 ends at 50 + 2 * 10 - 1 = 69. A percentage or unset size leaves the edge
    // at 0, since there is no line width to resolve it against yet.
    Box box;
  } cases[] = {
      {"", " width=50 hspace=10", 50, U, 0, 10, 0, {0, 0, 69, 0}},
      {"", " WIDTH=50% height=20 vspace=-3 hspace=x", -50, 20, 0, 0, 0, {0, 0, 0, 19}},
      {"", " align=LEFT", U, U, kImgAlignLeft, 0, 0, {0, 0, 0, 0}},
      {"", " align=right", U, U, kImgAlignRight, 0, 0, {0, 0, 0, 0}},
      {"", " align=texttop", U, U, kImgAlignTop, 0, 0, {0, 0, 0, 0}},
      {"", " align=abscenter", U, U, kImgAlignMiddle, 0, 0, {0, 0, 0, 0}},
      {"", " align=absbottom", U, U, kImgAlignBottom, 0, 0, {0, 0, 0, 0}},
      {"", " align=baseline", U, U, kImgAlignNone, 0, 0, {0, 0, 0, 0}},
      // Numbers are held in the attribute range.
      {"", " width=2147483647 vspace=99999999", 1L << 24, U, 0, 0, 1L << 24, {0, 0, (1L << 24) - 1, 0}},
      // A value is never read as names.
      {"", " title='width=80 align=left'", U, U, 0, 0, 0, {0, 0, 0, 0}},
      // The style applies also without any attribute.
      {"applet{float:right;width:30%;height:40px}", "", -30, 40, kImgAlignRight, 0, 0, {0, 0, 0, 39}},
      {"", " align=right style='float:left;width:20px'", 20, U, kImgAlignLeft, 0, 0, {0, 0, 19, 0}},
      {"applet{float:none}", " align=middle", U, U, kImgAlignMiddle, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Each case gets a page of its own, so an applet rule from one sheet cannot reach the next
    // case.
    TestDocument page;
    // The sheet has to be read before the box is built: the values are checked with no layout in
    // between, so attributes and style are already applied when single() returns.
    page.read(c.sheet);
    TreeBuilder b(&page, &page.root);
    b.setFactory([](int, _Tag* node, _HTMLDocument* d) -> _TagBeh* { return new _TagBlockBeh(node, d); });
    auto* bb = static_cast<_TagBlockBeh*>(b.single(TAG_APPLET, c.attr));
    EXPECT_EQ(bb->m_lSpecWidth, c.width) << c.attr << c.sheet;
    EXPECT_EQ(bb->m_lSpecHeight, c.height) << c.attr << c.sheet;
    // Style beats the attribute where both give a side, as in align=right with float:left. A float
    // of none leaves the attribute's alignment standing.
    EXPECT_EQ(bb->m_nImgAlign, c.align) << c.attr << c.sheet;
    EXPECT_EQ(bb->m_lHSpace, c.hspace) << c.attr;
    EXPECT_EQ(bb->m_lVSpace, c.vspace) << c.attr;
    EXPECT_EQ(boxOf(bb), c.box) << c.attr << c.sheet;
  }
}

// "aaaa" already occupies 0 to 32 when the float is met, so the float cannot start at the left
// edge of this line and waits for the next one, at y 16.
TEST_F(BlockBoxes, LeftFloatMetMidLineStartsTheNextLineAtItsRight) {
  build.open(TAG_SPAN, "", "aaaa");
  _TagBlockBeh* f = box(" width=100 height=50 align=left", " bb");
  _TagBeh* words = build.open(TAG_SPAN, "", "cccccccccc dddddddddd eeeeeeeeee ffffffffff gggggggggg hhhhhhhhhh");
  doc.layoutPage(200);
  EXPECT_EQ(boxOf(f), (Box{0, 16, 99, 65}));
  // The float's own text stays on the line that met it, its blank a word
  // space after "aaaa".
  EXPECT_EQ(piecesOf(f), (std::vector<Box>{{32, 0, 56, 16}}));
  // The float covers y 16 to 65. Lines starting at 16, 32, 48 and 64 begin above its end and are
  // moved to x 100, where a second word would need 80 + 8 + 80 = 168 of the 100 left. The line at
  // 80 has the full width again.
  EXPECT_EQ(piecesOf(words), (std::vector<Box>{{56, 0, 136, 16},
                                               {100, 16, 180, 32},
                                               {100, 32, 180, 48},
                                               {100, 48, 180, 64},
                                               {100, 64, 180, 80},
                                               {0, 80, 80, 96}}));
  // The waiting flag must be cleared once the float has its place, or it would still count as
  // waiting after the pass.
  EXPECT_EQ(f->m_fDeferred, 0);
}

// Six and six characters of 8 fill the 96 wide line exactly, so the float's own text closes the
// line it was waiting on. The float must not get lost there: "cc" takes the line at 16 and the
// float follows at 32.
TEST_F(BlockBoxes, FloatWhoseTextEndsTheLineItWaitedOnIsStillPlaced) {
  build.open(TAG_SPAN, "", "aaaaaa");
  _TagBlockBeh* f = box(" width=30 height=40 align=left", "bbbbbb");
  _TagBeh* after = build.open(TAG_SPAN, "", "cc");
  // The second pass must repeat the first one's result, which fails if a waiting float or an old
  // position is carried over.
  for (int pass = 0; pass < 2; ++pass) {
    doc.layoutPage(96);
    EXPECT_EQ(piecesOf(f), (std::vector<Box>{{48, 0, 96, 16}}));
    EXPECT_EQ(piecesOf(after), (std::vector<Box>{{0, 16, 16, 32}}));
    // Placed at the start of the next line that begins.
    EXPECT_EQ(boxOf(f), (Box{0, 32, 29, 71}));
    EXPECT_EQ(f->m_fDeferred, 0);
  }
}

// The float is met at the start of a line, so it is placed at once, against the right edge: 200 -
// 50 = 150. The lines beside it have 150 left, too little for two words (168). The line at 32
// still starts above the float's end at 39, and the one at 48 takes two words again.
TEST_F(BlockBoxes, RightFloatFillsItsLineAndNarrowsTheNextOnes) {
  _TagBlockBeh* f = box(" width=50 height=40 align=right");
  _TagBeh* words = build.open(TAG_SPAN, "", "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee");
  doc.layoutPage(200);
  EXPECT_EQ(boxOf(f), (Box{150, 0, 199, 39}));
  EXPECT_EQ(doc.pageWidth, 200);
  EXPECT_EQ(piecesOf(words),
            (std::vector<Box>{{0, 0, 80, 16}, {0, 16, 80, 32}, {0, 32, 80, 48}, {0, 48, 168, 64}}));
}

// The three fields of a _LayoutStatus that a float changes, copied out so that gtest can compare
// and print them. A bottom of -1 belongs to a line frame with no float beside it.
struct Frame {
  long x, width, bottom;
  bool operator==(const Frame& o) const { return x == o.x && width == o.width && bottom == o.bottom; }
};
std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << "{" << f.x << "," << f.width << "," << f.bottom << "}";
}

// Reads the saved frames from the oldest to the newest, the order used in the tables below. The
// statuses stay owned by the stack; getNext moves pos on and the loop ends when it becomes null.
std::vector<Frame> framesOf(const _LayoutStatus& s) {
  std::vector<Frame> out;
  void* pos = s.m_floatStack.m_pFirst;
  while (pos) {
    auto* f = static_cast<_LayoutStatus*>(s.m_floatStack.getNext(pos));
    out.push_back({f->m_lX, f->m_lWidth, f->m_lFloatBottom});
  }
  return out;
}

// Above the oldest frame, the saved bottoms fall towards the newest, so lines going down meet the
// shortest float first. A longer float therefore goes beneath the shorter ones. With saved bottom
// 100, current bottom 50 and a left float of 40 by 120, both frames move from x 100 and 160 to
// 200, and a new frame with bottom 120 is put in under them.
TEST_F(BlockBoxes, FloatsNarrowTheLineFrames) {
  struct Case {
    const char* name;
    std::vector<Frame> stack;  // oldest first
    Frame current;
    uint8_t align;
    long w, h;
    std::vector<Frame> stackAfter;
    Frame currentAfter;
  } cases[] = {
      {"first left float", {}, {0, 640, -1}, kImgAlignLeft, 100, 50, {{0, 640, -1}}, {100, 540, 50}},
      {"same bottom shares the frame", {{0, 640, -1}}, {100, 540, 50}, kImgAlignLeft, 60, 50, {{0, 640, -1}},
       {160, 480, 50}},
      {"shorter float saves the frame", {{0, 640, -1}}, {100, 540, 100}, kImgAlignLeft, 60, 50,
       {{0, 640, -1}, {100, 540, 100}}, {160, 480, 50}},
      {"longer float narrows below the current bottom", {{0, 640, -1}}, {100, 540, 50}, kImgAlignLeft, 60, 80,
       {{0, 640, -1}, {160, 480, 80}}, {160, 480, 50}},
      {"longer float narrows the frames it outlasts", {{0, 640, -1}, {100, 540, 100}}, {160, 480, 50},
       kImgAlignLeft, 40, 120, {{0, 640, -1}, {200, 440, 120}, {200, 440, 100}}, {200, 440, 50}},
      {"longer float ends with a saved frame", {{0, 640, -1}, {100, 540, 100}}, {160, 480, 50}, kImgAlignLeft,
       40, 100, {{0, 640, -1}, {200, 440, 100}}, {200, 440, 50}},
      {"first right float", {}, {0, 640, -1}, kImgAlignRight, 100, 50, {{0, 640, -1}}, {0, 540, 50}},
      {"longer right float", {{0, 640, -1}}, {0, 540, 50}, kImgAlignRight, 60, 80, {{0, 640, -1}, {0, 480, 80}},
       {0, 480, 50}},
      {"longer right float beside a left one", {{0, 640, -1}, {100, 540, 100}}, {100, 440, 50}, kImgAlignRight,
       60, 120, {{0, 640, -1}, {0, 480, 120}, {100, 380, 100}}, {100, 380, 50}},
  };
  for (const auto& c : cases) {
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    b.setFactory([](int, _Tag* node, _HTMLDocument* d) -> _TagBeh* { return new _TagBlockBeh(node, d); });
    auto* f = static_cast<_TagBlockBeh*>(b.single(TAG_APPLET));
    // Alignment, box and flag are set by hand in place of a layout, so that reInitLayoutStatus is
    // tested alone. The corners are inclusive, hence the - 1.
    f->m_nImgAlign = c.align;
    f->m_rcBox = zelRect(0, 0, c.w - 1, c.h - 1);
    f->m_fBoxCurrent = 1;
    _LayoutStatus s;
    // pushFrame saves what the status holds at that moment, so the fields are filled first and the
    // frames go in oldest first.
    for (const Frame& fr : c.stack) {
      s.m_lX = fr.x;
      s.m_lWidth = fr.width;
      s.m_lFloatBottom = fr.bottom;
      s.pushFrame();
    }
    // The current frame comes after the pushes, because the loop above uses the same fields.
    s.m_lX = c.current.x;
    s.m_lWidth = c.current.width;
    s.m_lFloatBottom = c.current.bottom;
    // The float's own line: no height.
    f->reInitLayoutStatus(&s, 0);
    EXPECT_EQ(framesOf(s), c.stackAfter) << c.name;
    EXPECT_EQ((Frame{s.m_lX, s.m_lWidth, s.m_lFloatBottom}), c.currentAfter) << c.name;
    // Every case ends with at least one saved frame, which is released here before s goes out of
    // scope.
    s.deleteFloatFrames();
  }
}

// The first float saves {0, 640, -1} and the second, ending at the same 50, shares the frame. One
// step past the bottom must then undo both. Had the second saved {100, 540, 50}, the stack would
// hold a frame that ends at the very same line.
TEST_F(BlockBoxes, TwoLeftFloatsWithOneBottomGiveBackTheWidthFromBeforeBoth) {
  _LayoutStatus s;
  s.m_lWidth = 640;
  for (long w : {100L, 60L}) {
    auto* f = box(" height=50 align=left");
    // The attribute gives the height only; the width is written straight into the box, as nothing
    // is laid out here.
    f->m_rcBox.right() = static_cast<int32_t>(w - 1);
    f->m_fBoxCurrent = 1;
    f->reInitLayoutStatus(&s, 0);
  }
  EXPECT_EQ(framesOf(s), (std::vector<Frame>{{0, 640, -1}}));
  EXPECT_EQ((Frame{s.m_lX, s.m_lWidth, s.m_lFloatBottom}), (Frame{160, 480, 50}));
  // A line of text that passes the shared bottom.
  doc.root.getBeh()->reInitLayoutStatus(&s, 50);
  EXPECT_EQ(framesOf(s), std::vector<Frame>{});
  EXPECT_EQ((Frame{s.m_lX, s.m_lWidth, s.m_lFloatBottom}), (Frame{0, 640, -1}));
}

// The text comes before the box on the line, yet its final height depends on the box, so its piece
// is moved when the line is aligned. In the middle case its top is 28 - 16 = 12; the box itself
// starts at 0 in each case.
TEST_F(BlockBoxes, InlineBoxesAlignAgainstTheText) {
  struct Case {
    const char* align;
    Box box;
    Box text;
  } cases[] = {
      {"", {16, 0, 55, 39}, {0, 24, 16, 40}},
      {" align=bottom", {16, 0, 55, 39}, {0, 24, 16, 40}},
      {" align=top", {16, 0, 55, 39}, {0, 0, 16, 16}},
      // 28 above the base line: (16 + 40) / 2.
      {" align=middle", {16, 0, 55, 39}, {0, 12, 16, 28}},
  };
  for (const auto& c : cases) {
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    b.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
      return id == TAG_APPLET ? new _TagBlockBeh(node, d) : nullptr;
    });
    _TagBeh* text = b.open(TAG_SPAN, "", "aa");
    std::string attr = std::string(" width=40 height=40") + c.align;
    auto* bb = static_cast<_TagBlockBeh*>(b.single(TAG_APPLET, attr.c_str()));
    page.layoutPage(640);
    EXPECT_EQ(boxOf(bb), c.box) << c.align;
    EXPECT_EQ(piecesOf(text), std::vector<Box>{c.text}) << c.align;
  }
}

// After 64 pixels of text a box of 50 would end at 114, past 100, so it goes to the next line. The
// box of 150 fits on no line at all; it stays at the left edge and sticks out, since moving on
// would never help.
TEST_F(BlockBoxes, InlineBoxWiderThanTheRestMovesToTheNextLine) {
  build.open(TAG_SPAN, "", "aaaaaaaa");
  _TagBlockBeh* moved = box(" width=50 height=20", "bb");
  build.single(TAG_BR);
  _TagBlockBeh* overflowing = box(" width=150 height=20");
  doc.layoutPage(100);
  EXPECT_EQ(boxOf(moved), (Box{0, 16, 49, 35}));
  // The text follows the box at x 50 and ends level with it: 16 + 20 - 16 = 20.
  EXPECT_EQ(piecesOf(moved), (std::vector<Box>{{50, 20, 66, 36}}));
  EXPECT_EQ(boxOf(overflowing).left, 0);
  EXPECT_EQ(boxOf(overflowing).right, 149);
}

// A line holding just a box has no text to give it a height. The 20 of the box must count,
// otherwise the next line would start inside it.
TEST_F(BlockBoxes, ALineOfBoxesIsAsHighAsTheBoxes) {
  _TagBlockBeh* first = box(" width=30 height=20");
  _TagBeh* br = build.single(TAG_BR, "", "cc");
  _TagBlockBeh* second = box(" width=30 height=20");
  doc.layoutPage(640);
  EXPECT_EQ(boxOf(first), (Box{0, 0, 29, 19}));
  // The next line starts below the boxes; its text sits on the box's base line.
  EXPECT_EQ(piecesOf(br), (std::vector<Box>{{0, 24, 16, 40}}));
  EXPECT_EQ(boxOf(second), (Box{16, 20, 45, 39}));
}

TEST_F(BlockBoxes, PercentWidthAndUnsetHeightAtLayout) {
  _TagBlockBeh* half = box(" width=50%");
  // The percentage is resolved now, against the line: 400 * 50 / 100 = 200, so the inclusive right
  // edge is 199.
  doc.layoutPage(400);
  // Unset height: the view's (480).
  EXPECT_EQ(boxOf(half), (Box{0, 0, 199, 479}));
}

// The box takes 50 + 2 * 10 = 70 and the text 5 * 8 = 40. The maximum puts both on one line, 110;
// the minimum is the widest part that cannot break, the box, as a word needs only 16.
TEST_F(BlockBoxes, TheBoxCountsOnceInTheWidthPass) {
  _TagBlockBeh* b = box(" width=50 hspace=10", "cc dd");
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  EXPECT_EQ(b->getContentMaxWidth(3), 70 + 40);
  EXPECT_EQ(b->getContentMinWidth(3), 70);
  EXPECT_EQ(w.m_lMaxWidth, 110);
  EXPECT_EQ(w.m_lMinWidth, 70);
  // Walking line by line, the first step takes the box together with its text. After the second
  // step the flag is 0, so the box is not added to a further line.
  b->getNextLineWidth_init();
  b->getNextLineWidth(3);
  EXPECT_EQ(b->getCurDataWidth(), 70 + 40);
  b->getNextLineWidth(3);
  EXPECT_EQ(b->m_fBoxCurrent, 0);
}

}  // namespace
