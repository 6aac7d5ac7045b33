/*
 * Holds the rows of text and turns pen, key and scroll messages into changes of selection, cursor
 * and top row. Item i is painted at (i - m_nTop) * RowHeight(), and PenDown reverses that sum to
 * find the item hit. A change to one row is painted by RedrawItem, while a new top row concerns
 * the whole list. The scroll bar holds the same top row: MakeItemVisible sends it there and
 * zelMSG_SCROLL fetches it back. The owner is told through SendNotify and can then ask Value() for
 * the details.
 */
#include "toolkit/widgets/ListBox.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

#include "toolkit/draw/Colors.h"
#include "toolkit/core/Message.h"
#include "toolkit/widgets/Scroll.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"

namespace {
long userTimeMicros() {
  rusage use;
  getrusage(RUSAGE_SELF, &use);
  return use.ru_utime.tv_usec;
}
}  // namespace

ListBox::ListBox(const zelRect& rect, intptr_t id, bool multiple, int glyphW, int glyphH, const char* fontName)
    : Widget(rect, id), m_nGlyphW(glyphW), m_nGlyphH(glyphH), m_fMultiple(multiple ? 1 : 0) {
  // widgetFont gets the addresses of both glyph sizes and may change them, so it has to run before
  // RowHeight() is used for m_nRows.
  m_pFont = widgetFont(fontName, &m_nGlyphW, &m_nGlyphH);
  m_nForeColor = zelBLACK;
  m_nBackColor = zelWHITE;
  // Rounded up, so that a row cut off at the bottom counts too: a height of 100 with rows of 16
  // gives 115 / 16 = 7.
  m_nRows = (rect.size().height + RowHeight() - 1) / RowHeight();
  m_nFlags = (m_nFlags & ~kFrameMask) | 0x3000;
}

ListBox::~ListBox() {
  // Without a valid current item Clear() drops the whole list; with one it would erase that item
  // alone.
  m_nCurrent = -1;
  m_pScroll = nullptr;  // a sibling; the view may have deleted it already
  Clear();
}

bool ListBox::ShowsRows() const {
  WinSys* ws = WinSys::theWinSys();
  return IsVisibleWithParent() && ws && ws->AutoRedrawCount() > 0;
}

void ListBox::AddText(const char* s) {
  if (!s) return;
  auto item = std::make_unique<ListBoxItem>();
  item->text.Assign(s);
  m_Items.push_back(std::move(item));
  RearrangeScroll();
  if (ShowsRows()) RedrawItem(Count() - 1);
}

// A null text becomes an empty row, so that row numbers keep step with the array, whereas
// AddText() skips a null. The scroll bar is adjusted once, after the last row.
void ListBox::AddTextArray(const std::vector<char*>& texts, int n) {
  for (int i = 0; i < n && i < static_cast<int>(texts.size()); ++i) {
    auto item = std::make_unique<ListBoxItem>();
    item->text.Assign(texts[i] ? texts[i] : "");
    m_Items.push_back(std::move(item));
    if (ShowsRows()) RedrawItem(Count() - 1);
  }
  RearrangeScroll();
}

void ListBox::SetText(const char* s) {
  if (!s) return;
  if (valid(m_nCurrent))
    m_Items[m_nCurrent]->text.Assign(s);
  else
    AddText(s);
}

void ListBox::GetText(char* buf, int n) const {
  if (!buf || n < 1) return;
  buf[0] = '\0';
  if (!valid(m_nCurrent) || n < 2) return;
  const StringBuf& t = m_Items[m_nCurrent]->text;
  // One byte is kept for the closing zero: "Hello" with n = 4 gives "Hel".
  int take = std::min(t.length(), n - 1);
  memcpy(buf, static_cast<const char*>(t), static_cast<size_t>(take));
  buf[take] = '\0';
}

void ListBox::Clear() {
  if (!valid(m_nCurrent)) {
    m_Items.clear();
    m_nSelCount = 0;
    m_nSingleSel = m_nLastChanged = m_nCurrent = m_nLastPenItem = -1;
    m_nTop = 0;
    if (m_pScroll && Pane::IsPane(m_pScroll)) m_pScroll->Range(0, 0, 1, 0);
    return;
  }
  // The item's share of m_nSelCount is taken off before the erase, because its flag is lost with
  // it.
  if (m_Items[m_nCurrent]->flags & 1) --m_nSelCount;
  m_Items.erase(m_Items.begin() + m_nCurrent);
  m_nSingleSel = -1;
  RearrangeScroll();
}

// Notes i in m_nLastChanged even if the item was selected already; an index past the end sets that
// field to -1, a negative one leaves it alone. In single mode the earlier item in m_nSingleSel
// gives up its flag and its count, and both rows are repainted.
void ListBox::Select(int i) {
  if (!valid(i)) {
    if (i >= Count()) m_nLastChanged = -1;
    return;
  }
  m_nLastChanged = i;
  if (m_Items[i]->flags & 1) return;
  m_Items[i]->flags |= 1;
  ++m_nSelCount;
  if (!m_fMultiple) {
    int old = m_nSingleSel;
    if (valid(old) && old != i && (m_Items[old]->flags & 1)) {
      m_Items[old]->flags &= ~1;
      --m_nSelCount;
      RedrawItem(old);
    }
    m_nSingleSel = i;
  }
  RedrawItem(i);
}

void ListBox::Deselect(int i) {
  if (!valid(i)) {
    if (i >= Count()) m_nLastChanged = -1;
    return;
  }
  m_nLastChanged = i;
  if (!(m_Items[i]->flags & 1)) return;
  m_Items[i]->flags &= ~1;
  --m_nSelCount;
  if (!m_fMultiple) m_nSingleSel = -1;
  RedrawItem(i);
}

void ListBox::ToggleSelect(int i) {
  if (IsSelected(i))
    Deselect(i);
  else
    Select(i);
}

// An item below the view goes to the last but one of the m_nRows rows, since the last may be cut
// off. With 7 rows, item 10 gives top 10 + 2 - 7 = 5, which puts items 5 to 10 above that last
// row.
void ListBox::MakeItemVisible(int i) {
  if (!valid(i)) return;
  int top = m_nTop;
  if (i < m_nTop)
    top = i;
  else if (i >= m_nTop + m_nRows)
    top = i + 2 - m_nRows;
  if (top == m_nTop) return;
  m_nTop = top;
  if (m_pScroll) m_pScroll->Position(m_nTop);
  AutoRedraw();
}

// With 20 items and 7 rows the bar gets Range(0, 14, 6, 35). Testing for an empty list also keeps
// the division by count away from zero.
void ListBox::RearrangeScroll() {
  if (!m_pScroll) return;
  int count = Count();
  if (count + 1 - m_nRows < 0 || count == 0)
    m_pScroll->Range(0, 0, 1, 0);
  else
    m_pScroll->Range(0, count + 1 - m_nRows, m_nRows - 1, m_nRows * 100 / count);
  m_pScroll->Position(m_nTop);
}

void ListBox::SetScroll(Scroll* s) {
  if (m_pScroll && m_pScroll != s && m_pScroll->Notify() == this) m_pScroll->Notify(nullptr);
  m_pScroll = s;
  if (!s) return;
  s->Notify(this);
  RearrangeScroll();
}

void ListBox::SetScrollNewPosition(int l, int t, int r, int b) {
  if (!m_pScroll) return;
  m_pScroll->NewPosition(l, t, r, b);
  // The row count must be new before SetScroll(), which works out the bar's range from it.
  m_nRows = (b - t + 1) / RowHeight() + 1;
  SetScroll(m_pScroll);
}

void ListBox::RedrawScroll() {
  if (m_pScroll) m_pScroll->Deliver(Event(zelMSG_PAINT, 0, 0, 0, 0));
}

void ListBox::setVisible(bool on) {
  Pane::setVisible(on);
  if (m_pScroll) m_pScroll->setVisible(on);
}

// Only asks the window system for the focus; m_fFocused changes when zelMSG_SETFOCUS is delivered.
void ListBox::SetFocus() {
  if (!m_fFocused && WinSys::theWinSys()) WinSys::theWinSys()->GetFocus(this);
}

intptr_t ListBox::Value(int key) const {
  switch (key) {
    case kValueCount:
      return Count();
    case kValueSelCount:
      return m_nSelCount;
    case kValueSingleSel:
      return m_nSingleSel;
    case kValueLastChanged:
      return m_nLastChanged;
    case kValueCurrentSelected:
      return IsSelected(m_nCurrent) ? 1 : 0;
    default:
      return Widget::Value(key);
  }
}

void ListBox::Value(int key, intptr_t value) {
  if (key == kValueCurrentItem) {
    // Stored unchecked: each use goes through valid(), so an index out of range acts as no current
    // item.
    m_nCurrent = static_cast<int>(value);
    AutoRedraw();
  } else {
    Widget::Value(key, value);
  }
}

void ListBox::PenDown(int y) {
  // With rows of 16 and top row 5, y = 35 gives 2 + 5 = 7. Below the last item the index is too
  // large: nothing is selected, m_nLastChanged becomes -1, and zelMSG_LISTTOGGLE is still sent.
  int item = y / RowHeight() + m_nTop;
  long now = userTimeMicros();
  if (item == m_nLastPenItem && now == m_nLastPenTime) {
    m_nLastPenItem = -1;
    m_nLastPenTime = 0;
    SendNotify(zelMSG_LISTAGAIN, m_nId);
  } else {
    ToggleSelect(item);
    SendNotify(zelMSG_LISTTOGGLE, m_nId);
  }
  m_nLastPenItem = item;
  m_nLastPenTime = userTimeMicros();
}

void ListBox::Deliver(const Event& e) {
  intptr_t self = reinterpret_cast<intptr_t>(this);
  switch (e.msg()) {
    case zelMSG_PENDOWN:
      if (e[2] != 1) return;
      m_fPenDown = 1;
      CapturePen();
      PenDown(static_cast<int>(e[1]));
      return;
    case zelMSG_PENUP:
      if (e[2] == 1 || m_fPenDown != 1) return;
      m_fPenDown = 0;
      ReleasePen();
      return;
    case zelMSG_KEY: {
      int key = static_cast<int>(e[0]);
      if (key == 1 || key == 2) {
        if (Count() == 0) return;
        int old = m_nCursor;
        if (key == 1)
          m_nCursor = m_nCursor <= 0 ? Count() - 1 : m_nCursor - 1;
        else
          m_nCursor = m_nCursor >= Count() - 1 ? 0 : m_nCursor + 1;
        // m_nCursor has moved by now, so painting the old row removes its frame, which DrawItem()
        // gives to the cursor row alone.
        RedrawItem(old);
        RedrawItem(m_nCursor);
        MakeItemVisible(m_nCursor);
      } else if (key == 3 || key == 4 || key == 9) {
        PassOn(zelMSG_KEY, e[0], e[1]);
      } else if (key == 13 && valid(m_nCursor)) {
        ToggleSelect(m_nCursor);
        SendNotify(zelMSG_LISTTOGGLE, m_nId);
        m_nLastPenItem = m_nCursor;
      }
      return;
    }
    case zelMSG_SETFOCUS:
      if (m_fFocused) return;
      m_fFocused = 1;
      // The cursor starts at the first item each time focus is gained. In an empty list 0 is not
      // valid, so Enter does nothing.
      m_nCursor = 0;
      RedrawNow();
      SendNotify(zelMSG_GOTFOCUS, m_nId, self);
      return;
    case zelMSG_KILLFOCUS:
      if (!m_fFocused) return;
      m_nCursor = -1;
      m_fFocused = 0;
      RedrawNow();
      SendNotify(zelMSG_LOSTFOCUS, m_nId, self);
      return;
    case zelMSG_KEYCTRL:
    case zelMSG_KEYSHIFT:
    case zelMSG_KEYOTHER:
      PassOn(e.msg(), e[0], e[1]);
      return;
    case zelMSG_SCROLL:
      if (m_pScroll && m_pScroll->position() != m_nTop && e[1] == 0) {
        m_nTop = m_pScroll->position();
        RedrawNow();
      }
      return;
    default:
      Widget::Deliver(e);
  }
}

void ListBox::RedrawItem(int i) {
  if (!valid(i)) return;
  ViewPort vp(*this);
  DrawItem(vp, i);
}

// Paints a row in pieces without clearing it first: a strip of two columns, the text on its own
// background, then the rest from where the pen stopped. Text that reaches the right edge leaves no
// rest to fill.
void ListBox::DrawItem(ViewPort& vp, int i) {
  const int w = W(), h = H(), rh = RowHeight();
  int y = (i - m_nTop) * rh, g = y + rh - 1;
  if (g < 0 || y > h - 1) return;
  bool selected = IsSelected(i);
  uint32_t fill = selected ? zelBLUE : m_nBackColor, ink = selected ? zelWHITE : m_nForeColor;
  vp.ForeColor(zelTRANSPARENT);
  vp.FillColor(fill);
  vp.Rectangle(0, y, 1, g);
  vp.ForeColor(ink);
  vp.BackColor(fill);
  vp.MoveTo(2, y);
  vp.SizeDrawString(m_Items[i]->text, -1, m_nGlyphW, rh, m_pFont);
  int x = std::max(2, vp.CP().x);
  vp.ForeColor(zelTRANSPARENT);
  if (x <= w - 1) vp.Rectangle(x, y, w - 1, g);
  if (i == m_nCursor && m_fFocused) {
    vp.ForeColor(zelWHITE);
    vp.FillColor(zelTRANSPARENT);
    vp.Mode(3);
    vp.Rectangle(1, y + 1, w - 2, g - 1);
    // Back to mode 0, or the rows painted next would be drawn in the frame's mode.
    vp.Mode(0);
  }
}

void ListBox::Draw(ViewPort& vp) {
  const int w = W(), h = H(), rh = RowHeight();
  int i = m_nTop;
  for (; i < Count() && (i - m_nTop) * rh < h - 1; ++i) DrawItem(vp, i);
  // First line below the painted rows: three items of 16 from top 0 in a height of 100 leave 48 to
  // 99 to be filled.
  int y = (i - m_nTop) * rh;
  vp.ForeColor(zelTRANSPARENT);
  vp.FillColor(m_nBackColor);
  if (m_nTop >= Count())
    vp.Rectangle(0, 0, w - 1, h - 1);
  else if (y < h - 1)
    vp.Rectangle(0, y, w - 1, h - 1);
}
