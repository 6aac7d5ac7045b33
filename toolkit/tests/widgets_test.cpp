/*
 * Runs string buffer, button, scroll bar, list, combo, caption, label and text field code through
 * messages and flat functions, then compares state, logged notifications and, near the end,
 * pixels. A fixture puts one view on a desktop, a helper creates widgets in it from a numeric
 * type, and messages go straight to a widget's Deliver while the window-system lock is held. What
 * the widget tells its view lands in a shared log, so tests clear that log before the step they
 * check. Later fixtures add a real font, engines that count the bytes they handle, and a screen
 * whose pixels can be read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "toolkit/draw/PaintPort.h"
#include "toolkit/widgets/Button.h"
#include "toolkit/widgets/Caption.h"
#include "toolkit/widgets/ComboBox.h"
#include "toolkit/widgets/Label.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/ListBox.h"
#include "toolkit/core/Message.h"
#include "toolkit/widgets/MultiTextField.h"
#include "toolkit/winsys/Panel.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/widgets/Scroll.h"
#include "toolkit/widgets/StringBuf.h"
#include "toolkit/widgets/TextField.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/WinSys.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/ScreenBox.h"

// Widgets driven through their messages and the flat widget functions, with
// the notifications their view receives. Without a drawing layer nothing is
// painted; what is checked is state and notifications, except for the
// multi-line field at the end, drawn on a real screen.

TEST(StringBuf, GrowsInStepsOf16AndEdits) {
  // Capacity counts the terminating zero, which is why 15 bytes fill a buffer of 16 and the
  // sixteenth takes it to 32. An unused buffer has capacity 0 yet still reads as an empty string,
  // so callers need no null check.
  StringBuf s;
  EXPECT_STREQ(static_cast<const char*>(s), "");
  EXPECT_EQ(s.capacity(), 0);
  s.Assign("0123456789abcde");  // 15 bytes fit 16
  EXPECT_EQ(s.capacity(), 16);
  s += "f";
  EXPECT_EQ(s.capacity(), 32);
  EXPECT_EQ(s.length(), 16);
  s.Insert('X', 0);
  s.Insert('Y', s.length());
  EXPECT_STREQ(s, "X0123456789abcdefY");
  // The two offsets may come in either order and the larger one is excluded: 5 and 1 remove bytes
  // 1 to 4, the "0123" after the X.
  s.Delete(5, 1);
  EXPECT_STREQ(s, "X456789abcdefY");
  s.Clear();
  s.Insert('a', 0);  // into nothing
  EXPECT_STREQ(s, "a");
  EXPECT_EQ(s.capacity(), 16);
}

// The size given to ReAlloc includes the terminating zero and is taken exactly, not rounded up to
// 16: size 4 keeps "012" and size 1 keeps only the empty string. Zero and negative sizes drop the
// storage and still report success with 1.
TEST(StringBuf, ReAllocKeepsWhatFitsAndNothingAtZero) {
  const struct {
    int size;
    const char* kept;
    int capacity;
  } rows[] = {{32, "0123456789", 32}, {4, "012", 4}, {1, "", 1}, {0, "", 0}, {-5, "", 0}};
  for (const auto& r : rows) {
    StringBuf s;
    s.Assign("0123456789");
    EXPECT_EQ(s.ReAlloc(r.size), 1) << r.size;
    EXPECT_STREQ(s, r.kept) << r.size;
    EXPECT_EQ(s.length(), static_cast<int>(strlen(r.kept))) << r.size;
    EXPECT_EQ(s.capacity(), r.capacity) << r.size;
    s += "x";  // still usable
    EXPECT_STREQ(s, (std::string(r.kept) + "x").c_str()) << r.size;
  }
}

namespace {

using Note = std::tuple<int, intptr_t, intptr_t, intptr_t>;  // msg, p1, p2, p3

// The view's message port: records every notification but paints.
class Notes : public Depute {
 public:
  // Paint and create messages are left out so that expected logs list only what a widget reports.
  // The remaining messages keep their first three parameters in order, and where a widget's id
  // sits among them depends on the message.
  void Deliver(const Event& e) override {
    if (e.msg() != zelMSG_PAINT && e.msg() != zelMSG_CREATE) log.emplace_back(e.msg(), e[0], e[1], e[2]);
  }
  std::vector<Note> log;
};

// Base for the widget tests: a window system, a desktop and one visible view of 400 by 300 whose
// port is the log. The view keeps a pointer to the log, so it has to be destroyed in TearDown,
// before the fixture's members go.
class Widgets : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    Start();
    view_ = new View(zelRect(0, 0, 399, 299), &notes_);
    {
      WinSysLock lock;
      desktop_->Add(view_);
      view_->setVisible(true);
    }
    // Adding and showing the view may already have logged something; clearing here lets each test
    // compare the log from its own first action.
    notes_.log.clear();
  }
  void TearDown() override {
    {
      WinSysLock lock;
      desktop_->DestroyChild(view_);
    }
    CoreWinSys::TearDown();
  }
  template <class W>
  W* Make(int type, int l, int t, int r, int b, int style, intptr_t id, int gh = 16) {
    // The handle is the widget's address, so the cast is unchecked: W has to be the class that the
    // type number creates. A refused creation returns 0, which becomes a null pointer. Glyphs are
    // 8 wide and gh high, and no font is named.
    auto h = zelWidget_Create(type, reinterpret_cast<zelHVIEW>(view_), l, t, r, b, 0, style, id, 8, gh, nullptr);
    return reinterpret_cast<W*>(h);
  }
  // Sends any message, not only keys, directly to the pane, so neither focus nor pen position
  // decides who receives it. The lock is needed because Deliver is called here without a flat
  // function that would take it.
  void Key(Pane* p, int msg, intptr_t p1, intptr_t p2 = 0, intptr_t p3 = 0) {
    WinSysLock lock;
    p->Deliver(Event(msg, p1, p2, p3, 0));
  }
  void Keys(Pane* p, const std::vector<int>& keys) {
    for (int k : keys) Key(p, zelMSG_KEY, k);
  }
  // Turns a widget pointer back into the integer handle the flat functions expect, the reverse of
  // the cast in Make.
  static intptr_t h(const void* p) { return reinterpret_cast<intptr_t>(p); }

  Notes notes_;
  View* view_ = nullptr;
};

}  // namespace

TEST(WidgetsWithoutWindowSystem, CallsDoNothing) {
  // Page elements make their controls also where no window system runs.
  ASSERT_EQ(WinSys::theWinSys(), nullptr);
  // With no window system creation yields handle 0, and the calls below show that 0 is accepted by
  // the other functions: setters have no effect and the getter returns 0.
  EXPECT_EQ(zelWidget_Create(1, 0, 0, 0, 10, 10, 0, 0, 1, -1, -1, nullptr), 0);
  zelWidget_SetText(0, "x");
  zelView_SetValue(0, 3, 1);
  EXPECT_EQ(zelView_GetValue(0, 3), 0);
  zelView_Destroy(0);
}

TEST_F(Widgets, CreateMakesEachKindAndRefusesUnknownTypes) {
  auto* list = Make<ListBox>(4, 10, 10, 200, 100, 0, 7);
  ASSERT_TRUE(list);
  // Rectangles include their right and bottom edges. Of the requested right edge 200 the list
  // gives up 18 pixels: the bar takes 12 (189 to 200) and a gap of 6 stays between them, leaving
  // the list to end at 182.
  EXPECT_EQ(list->rect(), zelRect(10, 10, 182, 100));
  ASSERT_TRUE(list->GetScroll());
  EXPECT_EQ(list->GetScroll()->rect(), zelRect(189, 10, 200, 100));
  EXPECT_EQ(list->GetScroll()->Notify(), list);
  // The bar is a sibling of the list, not its child, and is tied to it only through Notify. Code
  // that destroys such a widget piece by piece has to deal with both panes.
  EXPECT_EQ(list->parent(), view_);
  EXPECT_EQ(list->GetScroll()->parent(), view_);
  auto* combo = Make<ComboBox>(5, 0, 0, 100, 40, 0, 8);
  // A combo box takes its height from the glyphs and not from the requested bottom edge: with
  // glyphs 16 high it is 20 high, although 41 were asked for.
  EXPECT_EQ(combo->rect(), zelRect(0, 0, 100, 19));
  EXPECT_EQ(zelWidget_Create(8, 0, 0, 0, 10, 10, 0, 0, 1, -1, -1, nullptr), 0);
  EXPECT_EQ(zelWidget_Create(-1, 0, 0, 0, 10, 10, 0, 0, 1, -1, -1, nullptr), 0);
}

// Handles are checked against live panes before use. A number that names none leaves the caller's
// buffer exactly as it was, not emptied, so callers must initialise their buffers.
TEST_F(Widgets, DeadHandlesAreIgnored) {
  char buf[8] = "keep";
  zelWidget_GetText(12345, buf, sizeof buf);
  zelWidget_SetText(12345, "x");
  zelListBox_Select(12345, 2000, 0);
  EXPECT_STREQ(buf, "keep");
  // A dead parent gets no widget (it would be added to freed memory).
  EXPECT_EQ(zelWidget_Create(1, 0x1234, 0, 0, 10, 10, 0, 0, 1, -1, -1, nullptr), 0);
}

// Each case places the caret, sends keys and checks text and caret. A carriage return and line
// feed count as one character for the caret: in "a\r\nb" left from offset 3 lands at 1, and
// backspace there removes both bytes. The multi-tap case expects each backspace to remove the
// previous letter before its replacement arrives.
TEST_F(Widgets, TextFieldEditingKeys) {
  struct Case {
    const char* name;
    const char* start;
    int caret;  // -1: the focus's selection of the whole text
    std::vector<int> keys;
    std::string text;
    int marks;
  } cases[] = {
      {"typing into an empty field", "", 0, {'a', 'b'}, "ab", 2},
      {"focus selects all, typing replaces", "hello", -1, {'x'}, "x", 1},
      {"backspace at 0 does nothing", "ab", 0, {8}, "ab", 0},
      {"left over cr lf", "a\r\nb", 3, {4}, "a\r\nb", 1},
      {"backspace over cr lf", "a\r\nb", 3, {8}, "ab", 1},
      {"right over cr lf", "a\r\nb", 1, {3}, "a\r\nb", 3},
      {"delete cr lf", "a\r\nb", 1, {5}, "ab", 1},
      {"multi-tap 2 2 2", "", 0, {'2', 8, 'a', 8, 'b'}, "b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new field for each case keeps the caret, the selection and the text of one case out of the
    // next.
    auto* field = Make<TextField>(2, 0, 0, 99, 19, 0, 3);
    zelWidget_SetText(h(field), c.start);
    zelWidget_SetFocus(h(field));
    if (c.caret >= 0) {
      // Home, shift+right byte by byte, then right collapses the selection
      // onto its larger end.
      Key(field, zelMSG_KEY, 6, 71);
      for (int i = 0; i < c.caret; ++i) Key(field, zelMSG_KEYSHIFT, 3, 0);
      if (c.caret > 0) Key(field, zelMSG_KEY, 3);
      ASSERT_EQ(field->markStart(), c.caret);
    }
    Keys(field, c.keys);
    EXPECT_EQ(std::string(field->text()), c.text);
    EXPECT_EQ(field->markStart(), c.marks);
    EXPECT_EQ(field->markEnd(), c.marks);
  }
}

TEST_F(Widgets, FocusSelectedTextComesFromTheFocusedField) {
  auto* field = Make<TextField>(2, 0, 0, 99, 19, 0, 3);
  zelWidget_SetText(h(field), "hello");
  zelWidget_SetFocus(h(field));  // the focus selects the whole text
  char buf[8] = "keep";
  // The size covers the terminating zero: 4 bytes hold "hel" and the end mark, so the selected
  // "hello" is cut instead of overrunning the buffer.
  WinSys::theWinSys()->GetFocusSelText(buf, 4);
  EXPECT_STREQ(buf, "hel");
  // A focus pane that is no widget leaves the buffer alone.
  WinSys::theWinSys()->GetFocus(desktop_.get());
  std::strcpy(buf, "keep");
  WinSys::theWinSys()->GetFocusSelText(buf, 8);
  EXPECT_STREQ(buf, "keep");
}

// The limit is compared before a code is added, not after. With a maximum of 3, 'd' is dropped at
// length 3; after a backspace the length is 2, so a two-byte code is still accepted and leaves 4.
TEST_F(Widgets, TextFieldLimitsNotificationsAndPassOn) {
  auto* field = Make<TextField>(2, 0, 0, 99, 19, 0, 3);
  zelView_SetValue(h(field), TextField::kValueMaxLength, 3);
  zelWidget_SetFocus(h(field));
  notes_.log.clear();
  Keys(field, {'a', 'b', 'c', 'd'});
  EXPECT_EQ(std::string(field->text()), "abc");
  Key(field, zelMSG_KEY, 8);
  Key(field, zelMSG_KEY, 0x4241);  // a two-byte code may end one past the maximum
  EXPECT_EQ(field->length(), 4);
  // Enter becomes a text-enter notification that carries the field's id first. Keys the field has
  // no use for go to the view as they came, with the id in the third parameter.
  Key(field, zelMSG_KEY, 13);
  Key(field, zelMSG_KEY, 9);
  Key(field, zelMSG_KEY, 6, 0x3C);  // F2: not a field's key
  Key(field, zelMSG_KEYCTRL, 6, 0x3C);
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_TEXTENTER, 3, 0, 0},
                                           {zelMSG_KEY, 9, 0, 3},
                                           {zelMSG_KEY, 6, 0x3C, 3},
                                           {zelMSG_KEYCTRL, 6, 0x3C, 3}}));
  char buf[3];
  zelWidget_GetText(h(field), buf, sizeof buf);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(zelView_GetValue(h(field), TextField::kValueLength), 4);
}

// Esc never changes the text here; the value only decides whether the view hears of it. A dialog
// that closes on Esc depends on that value being set, because by default the key ends in the
// field.
TEST_F(Widgets, TextFieldHandsEscOnOnlyWhenAsked) {
  struct Case {
    intptr_t passEscape;
    std::vector<Note> notes;
  };
  const Case cases[] = {
      {0, {}},
      {1, {{zelMSG_KEY, 27, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passEscape);
    auto* field = Make<TextField>(2, 0, 0, 99, 19, 0, 3);
    zelView_SetValue(h(field), TextField::kValuePassEscape, c.passEscape);
    EXPECT_EQ(zelView_GetValue(h(field), TextField::kValuePassEscape), c.passEscape);
    zelWidget_SetFocus(h(field));
    Keys(field, {'a'});
    notes_.log.clear();
    Key(field, zelMSG_KEY, 27);
    EXPECT_EQ(notes_.log, c.notes);
    EXPECT_EQ(std::string(field->text()), "a");
    zelView_Destroy(h(field));
  }
}

// The style picks the behaviour: 0 is a push button, 3 a check box and 2 a radio button. Enter
// clicks all three, but it toggles the check box while the radio button stays set. Setting a value
// from code logs nothing; the log holds only clicks and the passed-on key.
TEST_F(Widgets, ButtonNotifiesAndSelects) {
  auto* push = Make<Button>(1, 0, 0, 59, 19, 0, 11);
  auto* check = Make<Button>(1, 0, 30, 15, 45, 3, 12);
  auto* radio = Make<Button>(1, 0, 50, 15, 65, 2, 13);
  Key(push, zelMSG_KEY, 13);
  Key(push, zelMSG_KEY, 2, 0xE050);
  zelView_SetValue(h(check), Button::kValueCheck, 1);
  Key(check, zelMSG_KEY, 13);
  zelView_SetValue(h(radio), Button::kValueCheck, 1);
  Key(radio, zelMSG_KEY, 13);
  EXPECT_EQ(check->GetCheck(), 0);
  EXPECT_EQ(radio->GetCheck(), 1);
  // The check value is stored as given, not reduced to 0 or 1, and a click turns any such non-zero
  // value, here 5, back to 0.
  zelView_SetValue(h(check), Button::kValueCheck, 5);
  EXPECT_EQ(zelView_GetValue(h(check), Button::kValueCheck), 5);
  Key(check, zelMSG_KEY, 13);
  EXPECT_EQ(check->GetCheck(), 0);
  zelView_SetValue(h(push), Button::kValueTabStop, 1);
  EXPECT_TRUE(push->tabStop());
  // The tab stop is switched off by 2, not by 0, so this value cannot be treated as a plain
  // boolean.
  zelView_SetValue(h(push), Button::kValueTabStop, 2);
  EXPECT_FALSE(push->tabStop());
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_CLICKED, 11, 0, 0},
                                           {zelMSG_KEY, 2, 0xE050, 11},
                                           {zelMSG_CLICKED, 12, 0, 0},
                                           {zelMSG_CLICKED, 13, 0, 0},
                                           {zelMSG_CLICKED, 12, 0, 0}}));
}

TEST_F(Widgets, ButtonPressedAndReleasedOutsideIsNoClick) {
  auto* push = Make<Button>(1, 10, 10, 59, 29, 0, 11);
  // Pen positions are relative to the button's own corner: (5, 5) hits it although it starts at
  // (10, 10) in the view. The press is reported at once; the click needs a release inside, so the
  // first pair yields a press and nothing more.
  Key(push, zelMSG_PENDOWN, 5, 5, 1);
  EXPECT_TRUE(push->pressed());
  Key(push, zelMSG_PENUP, 500, 500, 0);
  EXPECT_FALSE(push->pressed());
  Key(push, zelMSG_PENDOWN, 5, 5, 1);
  Key(push, zelMSG_PENUP, 5, 5, 0);
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_PRESSED, 11, 0, 0},
                                           {zelMSG_PRESSED, 11, 0, 0},
                                           {zelMSG_CLICKED, 11, 0, 0}}));
}

TEST_F(Widgets, ScrollRangeAndPosition) {
  auto* bar = Make<Scroll>(6, 0, 0, 10, 99, 0, 21);
  // A percentage above 100 is cut to 100. When the minimum exceeds the maximum, as with 10 and 5
  // below, the range falls back to 0 to 0 with page 1 and percentage 0, so a later division by the
  // page has no zero to meet.
  bar->Range(0, 100, 10, 150);
  EXPECT_EQ(bar->percent(), 100);
  bar->Range(10, 5, 3, 50);
  EXPECT_EQ(std::make_tuple(bar->minimum(), bar->maximum(), bar->page(), bar->percent()), std::make_tuple(0, 0, 1, 0));
  bar->Range(0, 100, 10, 20);
  notes_.log.clear();
  zelView_SetValue(h(bar), Scroll::kValuePosition, 200);
  // Both 200 and 150 are cut to the maximum of 100. The second call therefore changes nothing, and
  // the bar notifies only on a change, which leaves a single scroll note.
  zelView_SetValue(h(bar), Scroll::kValuePosition, 150);
  EXPECT_EQ(bar->position(), 100);
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_SCROLL, 21, 0, 0}}));
}

TEST_F(Widgets, ScrollThumbFollowsThePosition) {
  auto* bar = Make<Scroll>(6, 0, 0, 10, 99, 0, 21);  // 11 x 100, vertical
  ASSERT_TRUE(bar->vertical());
  // Twenty percent of the 100-pixel track gives a thumb of 20, so 80 pixels are free: position 50
  // of 100 starts the thumb at 40, and its last pixel is 19 further on.
  bar->Range(0, 100, 10, 20);
  struct Case {
    int position, start;
  } cases[] = {{0, 0}, {50, 40}, {100, 80}};
  for (const Case& c : cases) {
    bar->Position(c.position);
    ViewPort vp(*bar);
    bar->Draw(vp);
    EXPECT_EQ(bar->thumbStart(), c.start) << c.position;
    EXPECT_EQ(bar->thumbEnd(), c.start + 19) << c.position;
  }
  // A press below the thumb pages down; dragging with a full-length thumb
  // (no free track) must not divide by zero.
  Key(bar, zelMSG_PENDOWN, 5, 5, 1);
  // The last case left the position at 100 with the thumb on pixels 80 to 99, so the press at 5
  // falls before it and takes off one page of 10.
  EXPECT_EQ(bar->position(), 90);
  auto* stub = Make<Scroll>(6, 20, 0, 29, 10, 0, 22);  // 10 x 11: the thumb fills it
  // Half of an 11-pixel track would be about 5 pixels, but the thumb has a larger least length and
  // ends up covering all 11. That leaves a free track of 0, the divisor a drag would use.
  stub->Range(0, 100, 10, 50);
  ViewPort vp(*stub);
  stub->Draw(vp);
  ASSERT_EQ(stub->thumbEnd() - stub->thumbStart(), 10);
  Key(stub, zelMSG_PENDOWN, 5, stub->thumbStart() + 1, 1);
  Key(stub, zelMSG_PENMOVE, 5, 8, 1);
  Key(stub, zelMSG_PENUP, 5, 8, 0);
  EXPECT_EQ(stub->position(), 0);
}

TEST_F(Widgets, ListBoxSelectionKeysAndScrolling) {
  auto* list = Make<ListBox>(4, 0, 0, 118, 49, 0, 31);  // 50 high, 16 per row: 4 rows
  for (int i = 0; i < 12; ++i) zelWidget_AddText(h(list), ("item" + std::to_string(i)).c_str());
  // The count of rows rounds up, since 50 / 16 leaves a partly visible fourth row. Scrolling an
  // item into view counts only the 3 full rows: item 10 becomes the last full one, so the top is
  // 10 - 3 + 1 = 8. An item above the top becomes the top itself.
  EXPECT_EQ(list->rows(), 4);
  list->Select(1);
  list->Select(3);
  EXPECT_EQ(zelView_GetValue(h(list), ListBox::kValueSelCount), 1);
  EXPECT_EQ(zelView_GetValue(h(list), ListBox::kValueSingleSel), 3);
  list->MakeItemVisible(10);
  EXPECT_EQ(list->top(), 8);
  list->MakeItemVisible(2);
  EXPECT_EQ(list->top(), 2);

  zelWidget_SetFocus(h(list));
  notes_.log.clear();
  Key(list, zelMSG_KEY, 1);  // up from 0 wraps to the last item
  EXPECT_EQ(list->cursor(), 11);
  Key(list, zelMSG_KEY, 2);
  EXPECT_EQ(list->cursor(), 0);
  // Enter selects the item under the cursor, and in this single-selection style item 3 loses its
  // mark. Moving the cursor alone logs nothing and selects nothing.
  Key(list, zelMSG_KEY, 13);
  EXPECT_TRUE(list->IsSelected(0));
  Key(list, zelMSG_KEY, 9, 9);
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_LISTTOGGLE, 31, 0, 0}, {zelMSG_KEY, 9, 9, 31}}));

  int values[3];
  // Slots beyond the selected items are filled with -1, so a caller can stop at the first -1
  // without asking for the count.
  zelListBox_GetSelItems(h(list), values, 3);
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{0, -1, -1}));
  zelListBox_Select(h(list), 2000, 12);  // beyond the items: nothing
  EXPECT_EQ(zelView_GetValue(h(list), ListBox::kValueSelCount), 1);
  // Once the current item has been set through this value, Clear removes just one item, 12 down to
  // 11. The threaded test below sets no such value, and there Clear empties the whole list.
  zelView_SetValue(h(list), ListBox::kValueCurrentItem, 2);
  zelWidget_Clear(h(list));
  EXPECT_EQ(list->Count(), 11);
}

TEST_F(Widgets, ListBoxScrollRangeGuardsEmptyLists) {
  auto* list = Make<ListBox>(4, 0, 0, 118, 15, 0, 31);
  Scroll* bar = list->GetScroll();
  EXPECT_EQ(std::make_tuple(bar->minimum(), bar->maximum(), bar->page(), bar->percent()), std::make_tuple(0, 0, 1, 0));
  // A zero glyph height must not divide by zero.
  auto* flat = Make<ListBox>(4, 0, 0, 118, 15, 0, 32, 0);
  zelWidget_AddText(h(flat), "x");
  EXPECT_EQ(flat->Count(), 1);
}

// An application thread fills and empties a list box while the keys the
// GUI thread broadcasts move its cursor and redraw its rows: each flat call
// holds the window-system lock, so no key meets an item half added or
// already freed (the sanitizers see any that does).
TEST_F(Widgets, ListBoxFilledWhileKeysAreBroadcast) {
  auto* list = Make<ListBox>(4, 0, 0, 118, 99, 0, 33);
  zelWidget_SetFocus(h(list));
  // Written by the filler and polled by this thread, so it has to be atomic; it also ends the
  // broadcasting, however long the 300 rounds take.
  std::atomic<bool> filled{false};
  std::thread filler([&] {
    char text[16];
    int selected[4];
    for (int round = 0; round < 300; ++round) {
      for (int i = 0; i < 24; ++i) zelWidget_AddText(h(list), "item");
      zelWidget_GetText(h(list), text, sizeof text);
      zelListBox_GetSelItems(h(list), selected, 4);
      zelWidget_SetFocus(h(list));
      zelWidget_Clear(h(list));
    }
    filled = true;
  });
  while (!filled.load()) {
    // Down, down, Enter and up both move the cursor and toggle a selection, so the keys touch
    // items while the other thread adds and frees them.
    for (int key : {2, 2, 13, 1}) Pane::BroadCast(Event(zelMSG_KEY, key, 0, 0, 0));
  }
  // The join comes before any check: destroying a thread that is still joinable ends the program,
  // so no ASSERT may return from the test between its start and this line. The last round ends
  // with Clear, which makes the final count 0 whatever the timing.
  filler.join();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(zelView_GetValue(h(list), ListBox::kValueSelCount), 0);
}

TEST_F(Widgets, ComboBoxChoosesFromItsDropDown) {
  auto* combo = Make<ComboBox>(5, 10, 10, 110, 29, 0, 41);
  for (const char* t : {"one", "two", "three"}) zelWidget_AddText(h(combo), t);
  // Every attempt to set the selection logs a set note, but a change note follows only if the
  // index really changes: the first 0 does, the repeated 0 does not, and 7 is outside the three
  // items and leaves 0 selected.
  zelView_SetValue(h(combo), ComboBox::kValueSelection, 0);
  zelView_SetValue(h(combo), ComboBox::kValueSelection, 0);
  zelView_SetValue(h(combo), ComboBox::kValueSelection, 7);
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_COMBOSETSEL, 41, 0, 0},
                                           {zelMSG_COMBOSELCHANGE, 41, 0, 0},
                                           {zelMSG_COMBOSETSEL, 41, 0, 0},
                                           {zelMSG_COMBOSETSEL, 41, 0, 0}}));
  notes_.log.clear();
  {
    WinSysLock lock;
    // Handing the box the focus is enough to open its list. This call goes to the window system
    // directly, so the lock is taken here.
    winSys_->GetFocus(combo);
  }
  ASSERT_TRUE(combo->listOpen());
  Panel* panel = combo->dropDownPanel();
  ASSERT_TRUE(panel);
  // Three rows of 16 plus 10, centred on the box's bottom edge, 5 wider.
  EXPECT_EQ(panel->rect(), zelRect(5, 30 - 29, 115, 30 - 29 + 57));
  EXPECT_EQ(combo->dropDownList()->singleSelection(), 0);
  // The box keeps receiving the keys and passes them to its list. The list's mark moves to 2 while
  // the box's own selection stays 0 until Enter takes it over, so leaving the list otherwise can
  // discard the choice.
  Keys(combo, {2, 2});
  EXPECT_EQ(combo->dropDownList()->singleSelection(), 2);
  EXPECT_EQ(combo->selection(), 0);
  Key(combo, zelMSG_KEY, 13);
  EXPECT_FALSE(combo->listOpen());
  // The panel is destroyed when the list closes, so the old pointer serves only as an address to
  // look up and must not be followed.
  EXPECT_FALSE(Pane::IsPane(panel));
  EXPECT_EQ(combo->selection(), 2);
  char buf[16];
  zelWidget_GetText(h(combo), buf, sizeof buf);
  EXPECT_STREQ(buf, "three");
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_GOTFOCUS, 41, h(combo), 0}, {zelMSG_COMBOSELCHANGE, 41, 0, 0}}));

  notes_.log.clear();
  Key(combo, zelMSG_KEY, 13);  // opens again
  ASSERT_TRUE(combo->listOpen());
  // Tab closes the list without a change note and goes on to the view. Unlike the other widgets,
  // the box forwards the third parameter, 77, in second place, followed by its id.
  Key(combo, zelMSG_KEY, 9, 0, 77);
  EXPECT_FALSE(combo->listOpen());
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_KEY, 9, 77, 41}}));
}

TEST_F(Widgets, ComboBoxWithManyItemsGetsAScrollBar) {
  auto* combo = Make<ComboBox>(5, 10, 10, 110, 29, 0, 41);
  // In whole numbers 600 / 16 is 37 and half of that 18. Thirty items exceed 18, so the list stays
  // 18 * 16 = 288 high and gets a bar.
  EXPECT_EQ(combo->maxRows(), (600 / 16) / 2);
  for (int i = 0; i < 30; ++i) zelWidget_AddText(h(combo), "x");
  Key(combo, zelMSG_KEY, 13);
  ASSERT_TRUE(combo->dropDownScroll());
  EXPECT_EQ(combo->dropDownList()->rect().size().height, combo->maxRows() * 16);
  // Clearing while the list is open also has to close it, or it would go on showing items that no
  // longer exist.
  zelWidget_Clear(h(combo));
  EXPECT_FALSE(combo->listOpen());
  EXPECT_EQ(combo->count(), 0);
}

TEST_F(Widgets, CaptionPlacesItselfAboveTheView) {
  View* titled = nullptr;
  {
    WinSysLock lock;
    titled = new View(zelRect(0, 0, 199, 99), &notes_);
    desktop_->Add(titled);
  }
  // The zero rectangle is ignored: the caption derives its place from the view. For a view 200
  // wide it leaves 4 pixels at each side and sits 20 high above the top edge, at negative
  // coordinates, and the view's origin moves to -23 to make it visible.
  auto h7 = zelWidget_Create(7, reinterpret_cast<zelHVIEW>(titled), 0, 0, 0, 0, 0, 0, 51, 8, 16, nullptr);
  auto* caption = reinterpret_cast<Caption*>(h7);
  EXPECT_EQ(caption->rect(), zelRect(4, -20, 195, -1));
  EXPECT_EQ(caption->buttonRect(), zelRect(174, 2, 189, 17));
  EXPECT_EQ(titled->origin(), Point(0, -23));
  auto* plain = reinterpret_cast<Caption*>(zelWidget_Create(7, reinterpret_cast<zelHVIEW>(view_), 0, 0, 0, 0, 0, 1, 52, 8, 16, nullptr));
  EXPECT_FALSE(plain->hasButton());
  notes_.log.clear();
  // The button reports on release, while a press elsewhere on the caption reports at once. The
  // caption made with style 1 has no button, so the same spot counts as plain caption and its
  // release logs nothing.
  Key(caption, zelMSG_PENDOWN, 180, 5, 1);  // on the button: nothing yet
  Key(caption, zelMSG_PENUP, 180, 5, 0);
  Key(caption, zelMSG_PENDOWN, 20, 5, 1);
  Key(plain, zelMSG_PENDOWN, 180, 5, 1);
  Key(plain, zelMSG_PENUP, 180, 5, 0);
  EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_CAPTIONUP, 51, 0, 0},
                                           {zelMSG_CAPTIONDOWN, 51, 0, 0},
                                           {zelMSG_CAPTIONDOWN, 52, 0, 0}}));
  WinSysLock lock;
  // TearDown destroys only the fixture's own view, so this one, which shares the log as its port,
  // is removed here.
  desktop_->DestroyChild(titled);
}

TEST_F(Widgets, MultiLineFieldMovesBetweenLines) {
  auto* field = Make<MultiTextField>(3, 0, 0, 217, 99, 0, 61);
  ASSERT_TRUE(field->GetScroll());
  EXPECT_EQ(field->rect(), zelRect(0, 0, 199, 99));
  // With wrapping off, lines end only at line feeds, which lets the cases be worked out from byte
  // offsets without a font.
  zelMultiTextField_SetWrap(h(field), 0);
  struct Case {
    const char* text;
    int caret;
    int key;
    int want;  // -1: the key is passed on
  } cases[] = {
      {"ab\ncd", 4, 1, 1}, {"ab\ncd", 1, 2, 4}, {"ab\ncd", 1, 1, -1},
      {"ab\ncd", 4, 2, -1}, {"abcd\ne", 3, 2, 5}, {"abc", 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.caret) + " " + std::to_string(c.key));
    zelWidget_SetText(h(field), c.text);
    Key(field, zelMSG_KEY, 6, 71);
    for (int i = 0; i < c.caret; ++i) Key(field, zelMSG_KEYSHIFT, 3, 0);
    if (c.caret > 0) Key(field, zelMSG_KEY, 3);
    ASSERT_EQ(field->markStart(), c.caret);
    notes_.log.clear();
    // Up on the first line and down on the last leave the caret where it is and pass the key to
    // the view, so the view can move on to another control.
    Key(field, zelMSG_KEY, c.key);
    if (c.want < 0) {
      EXPECT_EQ(field->markStart(), c.caret);
      EXPECT_EQ(notes_.log, (std::vector<Note>{{zelMSG_KEY, c.key, 0, 61}}));
    } else {
      EXPECT_EQ(field->markStart(), c.want);
      EXPECT_EQ(field->markEnd(), c.want);
      EXPECT_TRUE(notes_.log.empty());
    }
  }
  zelWidget_SetText(h(field), "ab\ncd");
  EXPECT_EQ(field->lineStarts(), (std::vector<int>{0, 3}));
  // The line count is one more than the number of line starts. A line feed at the very end opens
  // no new start: "ab\n" has the one start 0 and a count of 2.
  EXPECT_EQ(field->lineCount(), 3);
  zelWidget_SetText(h(field), "ab\n");
  EXPECT_EQ(field->lineStarts(), (std::vector<int>{0}));
  EXPECT_EQ(field->lineCount(), 2);
}

TEST_F(Widgets, MultiLineFieldEnterInsertsALineFeedUnlessReadOnly) {
  auto* field = Make<MultiTextField>(3, 0, 0, 217, 99, 0, 61);
  auto* shown = Make<MultiTextField>(3, 0, 100, 217, 199, 1, 62);
  zelWidget_SetText(h(shown), "ab\ncd");
  Keys(field, {'a', 13, 'b'});
  // A read-only field still moves its caret, from 0 to 3 on down, but swallows Enter. Neither
  // field reports Enter to the view, unlike the one-line field.
  Keys(shown, {13, 2});
  EXPECT_EQ(std::string(field->text()), "a\nb");
  EXPECT_EQ(field->lineCount(), 3);
  EXPECT_EQ(std::string(shown->text()), "ab\ncd");
  EXPECT_EQ(shown->markStart(), 3);
  EXPECT_TRUE(notes_.log.empty());
  // An empty field taller than a line gives its bar an empty range.
  zelWidget_SetText(h(field), "");
  Scroll* bar = field->GetScroll();
  field->SetScroll(bar);
  EXPECT_EQ(std::make_tuple(bar->minimum(), bar->maximum(), bar->page()), std::make_tuple(0, 0, 1));
}

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The widgets with a real font, so widths, scrolling and wrapping follow the
// glyphs.
class FontWidgets : public Widgets {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kSans, R_OK), 0) << "no Liberation Sans (fonts-liberation2)";
    Widgets::SetUp();
    // The font registry is global, so each test starts with an empty one and can register the same
    // names again.
    delete FNT_SysFont;
    FNT_SysFont = new Font;
    // Font paths of the box are its own (under the box root, or relative).
    std::filesystem::copy_file(kSans, "sans.ttf");
    // The font is known to widgets by the name "sans", which MakeWithFont passes on, so it has to
    // be registered before the first widget is made.
    font_ = zelGUI_AddFont(zeldrv_freetype_CreateFont("sans.ttf", 16, 16), "sans");
    ASSERT_TRUE(font_);
  }
  void TearDown() override {
    // Widgets go first because they may still refer to fonts of the registry. The pointer is then
    // nulled so that the next SetUp deletes nothing twice.
    Widgets::TearDown();
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
  }
  int Width(const char* text) { return VRQ_FontAPI_GetTextWidth(font_, text, -1, 8, 16, 0); }
  template <class W>
  W* MakeWithFont(int type, int l, int t, int r, int b) {
    return reinterpret_cast<W*>(
        zelWidget_Create(type, reinterpret_cast<zelHVIEW>(view_), l, t, r, b, 0, 0, 9, 8, 16, "sans"));
  }
  ZEL_DRVFONT* font_ = nullptr;
};

}  // namespace

TEST_F(FontWidgets, OneLineFieldScrollsToKeepTheCaretInView) {
  auto* field = MakeWithFont<TextField>(2, 0, 0, 99, 19);
  zelWidget_SetFocus(h(field));
  std::string typed;
  for (int i = 0; i < 40; ++i) {
    Key(field, zelMSG_KEY, 'm');
    typed += 'm';
    // The origin starts at -2, a margin of two pixels, so the caret's place in the field is the
    // text width less the origin. Once the text is too long the caret stays at 97 of 0 to 99,
    // leaving the same margin on the right.
    int x = Width(typed.c_str()) - field->origin().x;  // the caret in field coordinates
    EXPECT_LT(x, 100);
  }
  EXPECT_EQ(Width(typed.c_str()) - field->origin().x, 97);
  Key(field, zelMSG_KEY, 6, 71);
  EXPECT_EQ(field->origin().x, -2);
  EXPECT_EQ(field->markStart(), 0);
}

TEST_F(FontWidgets, MaskedFieldMeasuresTheMask) {
  auto* field = MakeWithFont<TextField>(2, 0, 0, 299, 19);
  zelView_SetValue(h(field), TextField::kValueMask, '*');
  // Narrow and wide letters are mixed on purpose: measured by the real text instead of the mask,
  // the positions below would come out differently.
  zelWidget_SetText(h(field), "iiiiWWWW");
  int star = Width("*");
  // A point just right of the middle of the third character gives 3.
  EXPECT_EQ(field->CalcPosition(2 * star + star / 2 + 1, 0), 3);
  // A point beyond the last character gives the text's length, 8, and not an offset past its end.
  EXPECT_EQ(field->CalcPosition(8 * star + 5, 0), 8);
}

namespace {

// A font engine over a real one that counts the bytes it is asked to draw
// and to measure.
struct CountingEngine {
  _zelcorefont* real;
  long drawn = 0;
  long measured = 0;
};

int countedWidth(void* priv, const char* text, int length, int w, int h, unsigned long style) {
  auto* counting = static_cast<CountingEngine*>(priv);
  // The count is kept before the call is handed on with the real engine's own private pointer;
  // passing this one on would make the real engine read the wrong structure.
  counting->measured += length;
  return counting->real->ops->textWidth(counting->real->priv, text, length, w, h, style);
}

int countedHeight(void* priv, int w, int h, unsigned long style) {
  _zelcorefont* real = static_cast<CountingEngine*>(priv)->real;
  return real->ops->height(real->priv, w, h, style);
}

int countedDraw(void* priv, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text, int length,
                unsigned long style) {
  auto* counting = static_cast<CountingEngine*>(priv);
  counting->drawn += length;
  return counting->real->ops->draw(counting->real->priv, info, x, y, w, h, text, length, style);
}

// Only width, height and drawing are supplied, so destroy stays null: the engine is a static
// object that nobody may free. The tests using it destroy the wrapped real engine themselves.
const zelFontOps kCountingOps = {nullptr, nullptr, nullptr, countedWidth, countedHeight, countedDraw};

// A one-line field painted into a canvas of its size.
struct PaintedField : TextField {
  using TextField::TextField;
  // Paints into a memory canvas instead of the screen and returns the colours row by row, so two
  // fields can be compared as plain vectors.
  std::vector<long> Paint() {
    PaintPort canvas(W(), H());
    DrawPaint(canvas);
    std::vector<long> pixels;
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < W(); ++x) pixels.push_back(canvas.GetInfo(x, y));
    return pixels;
  }
};

}  // namespace

// A field holding a long text paints what shows of it, scrolled to its
// start or to its end, and hands the font only about that much.
TEST_F(FontWidgets, LongTextPaintsOnlyWhatShows) {
  // The registry keeps the engine until the fixture's end.
  static CountingEngine counting{nullptr};
  static _zelcorefont engine{&kCountingOps, &counting, 16, 16};
  counting.real = zeldrv_freetype_CreateFont("sans.ttf", 16, 16);
  ASSERT_TRUE(zelGUI_AddFont(&engine, "counting"));
  std::string text;
  while (text.size() < 200000) text += "The quick brown fox jumps over the lazy dog. ";
  const std::string head = text.substr(0, 120), tail = text.substr(text.size() - 120);
  // The short text must be at least twice as wide as the 200-pixel field. Otherwise its own end
  // could show, and the comparison with the long text would fail for that reason alone.
  ASSERT_GT(Width(head.c_str()), 400);
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "at the end" : "at the start");
    for (const int mask : {0, int{'*'}}) {
      PaintedField whole(zelRect(0, 0, 199, 19), 1, false, 8, 16, "counting");
      PaintedField shown(zelRect(0, 0, 199, 19), 2, false, 8, 16, "counting");
      whole.Value(TextField::kValueMask, mask);
      shown.Value(TextField::kValueMask, mask);
      whole.SetText(text.c_str());
      shown.SetText((atEnd ? tail : head).c_str());
      if (atEnd) {
        // Code 79 is the End key; it scrolls both fields to their last characters, where the long
        // text and its 120-byte tail should look the same.
        whole.KeyFunc(79);
        shown.KeyFunc(79);
      }
      // Reset after the text and key handling, so the limit of 2000 bytes applies to painting
      // alone, against a text of at least 200000. The comparison field is painted only after the
      // count has been checked.
      counting.drawn = 0;
      const std::vector<long> pixels = whole.Paint();
      EXPECT_LT(counting.drawn, 2000) << "mask " << mask;
      EXPECT_EQ(pixels, shown.Paint()) << "mask " << mask;
    }
  }
  // From here the registered engine points at a destroyed font, so nothing may measure or draw
  // with it for the rest of the test.
  counting.real->ops->destroy(counting.real);
}

// A label's line as long as a page's address (the status line's "load "
// and the address) is measured and drawn as far as it shows, centred or
// not; a short line is measured whole and drawn whole.
TEST_F(FontWidgets, LongLabelLineMeasuresAndDrawsWhatShows) {
  static CountingEngine counting{nullptr};
  static _zelcorefont engine{&kCountingOps, &counting, 16, 16};
  counting.real = zeldrv_freetype_CreateFont("sans.ttf", 16, 16);
  ASSERT_TRUE(zelGUI_AddFont(&engine, "counting"));
  const std::string address = "load http://127.0.0.1/" + std::string(1 << 20, 'x');
  const std::string shortLine = "load a.png";
  struct Case {
    const char* name;
    int style;
  } cases[] = {{"centred", 0}, {"at its left", 0x100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string* text : {&address, &shortLine}) {
      auto* label = reinterpret_cast<Label*>(
          zelWidget_Create(0, reinterpret_cast<zelHVIEW>(view_), 0, 0, 199, 19, 0, c.style, 0, 8, 16, "counting"));
      ASSERT_TRUE(label);
      zelWidget_SetText(h(label), text->c_str());
      // Setting the text may measure it as well; resetting here limits both counts to the drawing
      // below.
      counting.drawn = counting.measured = 0;
      {
        WinSysLock lock;
        ViewPort vp(*label);
        label->Draw(vp);
      }
      const long whole = static_cast<long>(text->size());
      if (text == &shortLine) {
        EXPECT_EQ(counting.drawn, whole);
        // Centring needs the line's width, so the short line is measured once in full. At the left
        // edge the start is known and nothing is measured.
        EXPECT_EQ(counting.measured, c.style == 0 ? whole : 0);
      } else {
        EXPECT_LT(counting.drawn, 2000);
        // Rules out a label that keeps below the limit by drawing nothing at all.
        EXPECT_GT(counting.drawn, 0);
        EXPECT_LT(counting.measured, 2000);
      }
      WinSysLock lock;
      // The label uses the counting engine, so it has to go before the real engine is destroyed at
      // the end of the test.
      view_->DestroyChild(label);
    }
  }
  counting.real->ops->destroy(counting.real);
}

TEST_F(FontWidgets, MultiLineFieldWrapsWords) {
  // Wide enough for "abc " but not for "abc def".
  const int avail = Width("abc ") + 2;
  ASSERT_LT(avail, Width("abc def"));
  // Of the requested width 18 pixels go to the bar and the gap beside the field, and 12 more allow
  // for the bar's width, which also counts against the wrapping width.
  auto* field = MakeWithFont<MultiTextField>(3, 0, 0, avail + 18 + 12, 99);
  zelWidget_SetText(h(field), "abc def");
  // The blank stays at the end of the line it closes, so the second line starts at 4, on the 'd'.
  EXPECT_EQ(field->lineStarts(), (std::vector<int>{0, 4}));
  // A word wider than the line is cut after the byte that passes the width.
  zelWidget_SetText(h(field), "abcdefghijklmnop");
  ASSERT_GE(field->lineStarts().size(), 2u);
  int first = field->lineStarts()[1];
  EXPECT_GT(Width(std::string("abcdefghijklmnop", first).c_str()), avail);
  EXPECT_LE(Width(std::string("abcdefghijklmnop", first - 1).c_str()), avail);
}

namespace {

// The multi-line field drawn on a real 800 x 600 screen. Each row of the
// field is compared pixel by pixel with the line it should show, drawn
// alone into a paint port with the same font, colours and 2-pixel margin.
class DrawnMultiLineField : public ScreenBox {
 protected:
  static constexpr int kGlyphW = 8, kLine = 16, kRows = 4;

  void SetUp() override {
    ScreenBox::SetUp();
    // The settings are written before the window system is made with its devices, so that it can
    // open the screen at the size the comparisons expect.
    write("/qjnbox/setup.ini", "[video]\nresolution=\"800x600\"\n");
    write("config.ini", "[screen]\nwidth=800\nheight=600\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n");
    ::testing::internal::CaptureStdout();
    winSys_ = std::make_unique<WinSys>(WinSys::kWithDevices);
    ::testing::internal::GetCapturedStdout();
    shell_ = std::make_unique<Shell>();
    desktop_ = std::make_unique<Desktop>(shell_.get());
    view_ = new View(zelRect(0, 0, 799, 599), &port_);
    {
      WinSysLock lock;
      desktop_->Add(view_);
      view_->setVisible(true);
    }
    std::filesystem::copy_file(kSans, root_.host("/sans.ttf"));
    font_ = zelGUI_AddFont(zeldrv_freetype_CreateFont("/sans.ttf", 16, 16), "sans");
    ASSERT_TRUE(font_);
  }
  void TearDown() override {
    // Taken down in the reverse order of creation, because the desktop was given a plain pointer
    // to the shell.
    desktop_.reset();
    shell_.reset();
    winSys_.reset();
    ScreenBox::TearDown();
  }
  int Width(const char* text) { return VRQ_FontAPI_GetTextWidth(font_, text, -1, kGlyphW, kLine, 0); }

  // Row `row` of the field at (left, top) shows `line`.
  void ExpectRow(int left, int top, int width, int row, const std::string& line) {
    PaintPort expected(width, kLine);
    expected.FillBackground(static_cast<int>(zelWHITE));
    expected.ForeColor(static_cast<int>(zelBLACK));
    expected.BackColor(static_cast<int>(zelWHITE));
    expected.MoveTo(2, 0);
    expected.SizeDrawString(line.c_str(), static_cast<int>(line.size()), kGlyphW, kLine, font_);
    int ink = 0;
    for (int y = 0; y < kLine; ++y) {
      for (int x = 0; x < width; ++x) {
        // The canvas returns colours while the screen holds pixel values, so the expected colour
        // is converted before the two are compared.
        const uint32_t want = zelColorToPixel(static_cast<uint32_t>(expected.GetInfo(x, y)));
        ink += want != zelColorToPixel(zelWHITE);
        // A fatal failure only leaves this helper, not the test that called it, so the caller goes
        // on with the next row and may report further ones.
        ASSERT_EQ(word(left + x, top + row * kLine + y), want) << "row " << row << " \"" << line << "\", pixel " << x
                                                               << "," << y;
      }
    }
    // Guards against two empty pictures matching: a line with anything but blanks must have left
    // ink in the expected row, and an empty one none.
    EXPECT_EQ(ink > 0, line.find_first_not_of(' ') != std::string::npos) << "row " << row;
  }

  RemoteDepute port_;
  std::unique_ptr<WinSys> winSys_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Desktop> desktop_;
  View* view_ = nullptr;
  ZEL_DRVFONT* font_ = nullptr;
};

TEST_F(DrawnMultiLineField, RowsShowTheWrappedLinesFromTheScrolledOne) {
  // Wide enough for "abc abc " but not for a third word; the bar (12 wide)
  // counts against the field's width.
  const int avail = Width("abc abc ") + 1;
  ASSERT_LT(avail, Width("abc abc abc"));
  const int fieldW = avail + 12;
  struct Case {
    const char* name;
    const char* text;
    bool wrap;
    int firstLine;  // scrolled to by the bar, or by the caret
    std::vector<std::string> rows;  // top to bottom; rows not named are empty
    bool caretToEnd = false;  // ctrl+End, which scrolls the caret into view
  } cases[] = {
      {"words wrap after their blank", "abc abc abc abc abc", true, 0, {"abc abc ", "abc abc ", "abc"}},
      {"a line feed ends a line", "abc\nabc abc abc", true, 0, {"abc", "abc abc ", "abc"}},
      {"empty lines between", "abc\n\n\nabc", true, 0, {"abc", "", "", "abc"}},
      {"carriage return and line feed end one line", "ab\r\nabc abc", true, 0, {"ab", "abc abc "}},
      {"wrap off: long lines run past the edge", "abc abc abc abc abc\nab", false, 0,
       {"abc abc abc abc abc", "ab"}},
      {"wrap off: breaks only at line ends", "a b\r\nabc abc abc\nc", false, 0, {"a b", "abc abc abc", "c"}},
      {"scrolled by two lines", "a\nbb\nccc\ndddd\neeeee\nffffff", false, 2, {"ccc", "dddd", "eeeee", "ffffff"}},
      {"scrolled past the last line", "a\nbb\nccc\ndddd\neeeee\nffffff", false, 3, {"dddd", "eeeee", "ffffff"}},
      {"scrolled wrapped lines", "abc abc abc abc abc abc abc abc abc abc ab", true, 2,
       {"abc abc ", "abc abc ", "abc abc ", "ab"}},
      {"scrolled to the caret at the end", "a\nbb\nccc\ndddd\neeeee\nffffff\ng", false, 3,
       {"dddd", "eeeee", "ffffff", "g"}, true},
  };
  const int left = 30, top = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The right edge adds the 18 pixels that creation takes away again for the bar and its gap, so
    // the field itself comes out fieldW wide, as asserted below. The height is exactly four rows.
    auto* field = reinterpret_cast<MultiTextField*>(zelWidget_Create(
        3, reinterpret_cast<zelHVIEW>(view_), left, top, left + fieldW - 1 + 18, top + kRows * kLine - 1, 0, 0, 9,
        kGlyphW, kLine, "sans"));
    ASSERT_TRUE(field);
    ASSERT_EQ(field->W(), fieldW);
    zelMultiTextField_SetWrap(reinterpret_cast<intptr_t>(field), c.wrap ? 1 : 0);
    zelWidget_SetText(reinterpret_cast<intptr_t>(field), c.text);
    if (c.caretToEnd) {
      WinSysLock lock;
      field->Deliver(Event(zelMSG_KEYCTRL, 6, 79, 0, 0));
    } else {
      zelView_SetValue(reinterpret_cast<intptr_t>(field->GetScroll()), Scroll::kValuePosition, c.firstLine * kLine);
    }
    ASSERT_EQ(field->origin().y, c.firstLine * kLine);
    {
      WinSysLock lock;
      ViewPort vp(*field);
      field->Draw(vp);
    }
    // Rows a case does not name must be blank. All cases draw in the same place, so text left over
    // from the previous field would show up here.
    for (int row = 0; row < kRows; ++row)
      ExpectRow(left, top, fieldW, row, row < static_cast<int>(c.rows.size()) ? c.rows[row] : "");
    WinSysLock lock;
    // The bar is a separate child of the view and is found only through the field, so it is
    // destroyed first; after the field is gone its pointer could no longer be fetched.
    view_->DestroyChild(field->GetScroll());
    view_->DestroyChild(field);
  }
}

}  // namespace
