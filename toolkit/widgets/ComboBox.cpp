/*
 * Shows one chosen text in a box and lets the user pick another from a list in a separate panel on
 * the desktop. The box owns the item strings, and m_pSelText points into them. Open captures the
 * pen and builds the panel; from then on pen messages go through CaptureEventHandler, which shares
 * them out between list, scroll bar and box. CloseList destroys the panel, clears the pointers
 * into it and gives the pen back. A choice by click or by key 13 is stored in the box before
 * zelMSG_COMBOSELCHANGE is sent.
 */
#include "toolkit/widgets/ComboBox.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/widgets/ListBox.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Panel.h"
#include "toolkit/widgets/Scroll.h"
#include "toolkit/winsys/Screen.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"

namespace {
// The height asked for is ignored: a closed box is kHeight rows high, counted from the top.
zelRect boxRect(const zelRect& r) { return zelRect(r.left(), r.top(), r.right(), r.top() + ComboBox::kHeight - 1); }
}  // namespace

ComboBox::ComboBox(const zelRect& rect, intptr_t id, int glyphW, int glyphH, const char* fontName)
    : Widget(boxRect(rect), id), m_nGlyphW(glyphW), m_nGlyphH(glyphH) {
  m_pFont = widgetFont(fontName, &m_nGlyphW, &m_nGlyphH);
  m_nForeColor = zelBLACK;
  m_nBackColor = zelWHITE;
  int screenH = Screen::s_Screen ? Screen::s_Screen->rect().size().height : 0;
  // The list may take about half the screen. With 600 rows and a row height of 16, that is 600 /
  // 16 = 37, halved to 18. The floor of 3 also covers a missing screen, whose height counts as 0.
  m_nMaxRows = std::max(3, (screenH / RowHeight()) / 2);
}

ComboBox::~ComboBox() {
  // A dying box paints nothing, and its drop-down may already have gone
  // with the desktop that is being torn down.
  Desktop* desktop = Desktop::theDesktop();
  if (m_pPanel && desktop && Pane::IsPane(m_pPanel)) desktop->DestroyChild(m_pPanel);
  m_pPanel = nullptr;
  for (char* item : m_Items) delete[] item;
  m_Items.clear();
  ReleasePen();
}

void ComboBox::AddText(const char* s) {
  if (!s) return;
  // The copy stays in the smart pointer until push_back has succeeded, so it is freed if that
  // throws. After that m_Items owns it, and Clear or the destructor deletes it.
  std::unique_ptr<char[]> copy(new char[strlen(s) + 1]);
  strcpy(copy.get(), s);
  m_Items.push_back(copy.get());
  copy.release();
  ++m_nCount;
}

// n counts the terminator too: with n = 4, "Hello" arrives as "Hel". With no selection the buffer
// becomes an empty string.
void ComboBox::GetText(char* buf, int n) const {
  if (!buf || n < 1) return;
  buf[0] = '\0';
  if (!m_pSelText || n < 2) return;
  strncat(buf, m_pSelText, static_cast<size_t>(n - 1));
}

void ComboBox::GetItemText(int i, char* buf, int n) const {
  // A bad index leaves the buffer untouched, unlike GetText, which empties it when nothing is
  // selected.
  if (!buf || n < 1 || i < 0 || i >= m_nCount) return;
  buf[0] = '\0';
  strncat(buf, m_Items[i], static_cast<size_t>(n - 1));
}

int ComboBox::SetCurSel(int i) {
  if (i < 0 || i >= m_nCount) return -1;
  m_nSelection = i;
  // Points at the stored item and is no copy, so it has to be reset whenever the items are
  // deleted.
  m_pSelText = m_Items[i];
  RedrawNow();
  return 0;
}

void ComboBox::Clear() {
  // Comes before the strings are deleted, because closing repaints the box and painting reads
  // m_pSelText.
  CloseList();
  for (char* item : m_Items) delete[] item;
  m_Items.clear();
  m_nSelection = -1;
  m_nCount = 0;
  m_pSelText = nullptr;
  if (IsPane(this)) RedrawNow();
}

void ComboBox::NewPosition(int l, int t, int r, int b) {
  // The panel was placed from the box's old position, so it must not stay open across a move.
  CloseList();
  Pane::NewPosition(l, t, r, b);
}

// Covers the 16 columns that DrawButton paints. With W() = 100 and the origin at 0, these are
// columns 82 to 97.
bool ComboBox::IsOnButton(const Point& p) const {
  int bx = m_Origin.x + W() - 3;
  return p.x >= bx - 15 && p.x <= bx && p.y >= m_Origin.y + 2 && p.y <= m_Origin.y + H() - 3;
}

void ComboBox::SetFocus() {
  if (!m_fFocused && WinSys::theWinSys()) WinSys::theWinSys()->GetFocus(this);
}

intptr_t ComboBox::Value(int key) const {
  if (key == kValueCount) return m_nCount;
  if (key == kValueSelection) return m_nSelection;
  return Widget::Value(key);
}

void ComboBox::Value(int key, intptr_t value) {
  if (key != kValueSelection) {
    Widget::Value(key, value);
    return;
  }
  int before = m_nSelection;
  SetCurSel(static_cast<int>(value));
  // Sent even when SetCurSel refused the index. The change message follows only if the selection
  // really differs.
  SendNotify(zelMSG_COMBOSETSEL, m_nId);
  if (m_nSelection != before) SendNotify(zelMSG_COMBOSELCHANGE, m_nId);
}

void ComboBox::Open() {
  CapturePen();
  m_fCapture = 1;
  DropDownList();
}

void ComboBox::DropDownList() {
  if (m_pPanel) CloseList();
  Desktop* desktop = Desktop::theDesktop();
  if (!desktop) return;
  const int rows = std::min(m_nCount, m_nMaxRows);
  // The ten extra rows are the frame, five above the list and five below.
  const int LH = rows * m_nGlyphH, PH = LH + 10;
  const int ax = m_AbsPos.x, ay = m_AbsPos.y, ox = m_Origin.x, oy = m_Origin.y;
  const int below = ay + H() - oy;
  // Centres the panel on the lower edge of the box, but not above the screen. If it would run off
  // the bottom, it is moved up to end just under the box. With a screen height of 600, below = 580
  // and PH = 110, the first try of 525 would reach past the end, so top becomes 475 and the last
  // row is 584.
  int top = std::max(0, below - PH / 2);
  int screenH = Screen::s_Screen ? Screen::s_Screen->rect().size().height : 0;
  if (screenH - 1 < top + PH) top = below + 5 - PH;
  zelRect panelRect(ax - ox - 5, top, ax - ox + W() + 4, top + PH - 1);
  const int PW = panelRect.size().width;
  bool withBar = m_nCount > m_nMaxRows;
  // With a scroll bar the list stops 16 pixels earlier, and the bar takes the columns from PW - 17
  // on.
  zelRect listRect = withBar ? zelRect(5, 5, PW - 22, LH + 4) : zelRect(5, 5, PW - 6, LH + 4);

  m_pPanel = new Panel(panelRect, nullptr);
  m_pList = new ListBox(listRect, m_nId, false, -1, -1, nullptr);
  m_pList->setBackColor(m_nBackColor);
  m_pList->setForeColor(m_nForeColor);
  m_pPanel->Add(m_pList);
  if (withBar) {
    m_pScroll = new Scroll(zelRect(PW - 17, 5, PW - 6, LH + 4), m_nId);
    m_pPanel->Add(m_pScroll);
    m_pList->SetScroll(m_pScroll);
  }
  desktop->Add(m_pPanel);
  m_pList->Notify(this);
  m_pList->AddTextArray(m_Items, m_nCount);
  if (m_nSelection >= 0) {
    m_pList->Select(m_nSelection);
    m_pList->MakeItemVisible(m_nSelection);
  }
  desktop->BringToTop(m_pPanel);
  m_pPanel->Deliver(Event(zelMSG_ACTIVATE, 0, 0, 0, 0));
  m_pPanel->moveFocus();
  // Set last: a zelMSG_KILLFOCUS reaching the box before this point merely repaints it and does
  // not close the list being built.
  m_fListOpen = 1;
}

void ComboBox::CloseList() {
  if (m_pPanel) {
    // The list and the scroll bar were added to this panel, so their pointers are dropped together
    // with it.
    if (Desktop* desktop = Desktop::theDesktop()) desktop->DestroyChild(m_pPanel);
    m_pPanel = nullptr;
    m_pList = nullptr;
    m_pScroll = nullptr;
    m_fButtonPressed = 0;
    RedrawNow();
    ReleasePen();
    m_fCapture = 0;
  }
  // Cleared even when there was no panel, so the call also serves as a plain reset.
  m_fListOpen = 0;
}

void ComboBox::OnListBoxClicked(int y) {
  // y is measured inside the list. With rows 16 high and the list scrolled to item 4, y = 35 gives
  // 2 + 4 = 6. A row height of 0 is replaced by 1 to avoid a division by zero.
  int item = y / (m_pList->rowHeight() > 0 ? m_pList->rowHeight() : 1) + m_pList->top();
  // Clicking the item already selected, or the space below the last one, leaves the list open.
  if (item == m_nSelection || item >= m_nCount || item < 0) return;
  m_pList->ToggleSelect(item);
  // Stored before CloseList, which repaints the box and so has to find the new text.
  m_nSelection = item;
  m_pSelText = m_Items[item];
  CloseList();
  SendNotify(zelMSG_COMBOSELCHANGE, m_nId);
}

void ComboBox::OnPenDown(const Point& p) {
  if (IsOnButton(p) && !m_fButtonPressed) {
    m_fButtonPressed = 1;
    RedrawButton();
  }
  if (m_fListOpen) {
    m_fListOpen = 0;
  } else if (m_nCount > 0) {
    Open();
  }
}

void ComboBox::OnPenUp() {
  if (m_fButtonPressed) {
    m_fButtonPressed = 0;
    RedrawButton();
    ReleasePen();
  }
  SendNotify(zelMSG_COMBOPENUP, m_nId);
}

void ComboBox::CaptureEventHandler(const Event& e) {
  int msg = e.msg();
  if (msg != zelMSG_PENDOWN && msg != zelMSG_PENUP && msg != zelMSG_PENMOVE) return;
  Point p(static_cast<long>(e[0]), static_cast<long>(e[1]));
  // Screen coordinates are needed because the list and the bar sit in another panel than the box.
  LogicToAbs(p);
  if (m_pList && m_pList->Accept(p) == m_pList) {
    if (msg == zelMSG_PENDOWN && e[2] == 1) {
      m_fPenDown = 1;
      m_pList->AbsToLogic(p);
      OnListBoxClicked(p.y);
    }
    // Moves and releases over the list are swallowed here.
    return;
  }
  if (m_pScroll && m_pScroll->Accept(p) == m_pScroll) {
    m_pList->AbsToLogic(p);
    m_pScroll->Deliver(Event(msg, p.x, p.y, e[2], 0));
    return;
  }
  if (msg == zelMSG_PENUP && e[2] != 1 && m_fPenDown == 1 && Accept(p) == this) {
    m_fPenDown = 0;
    OnPenUp();
  } else if (msg == zelMSG_PENDOWN && e[2] == 1) {
    m_fPenDown = 1;
    // A press outside both the list and the bar closes the drop-down, even when it hits the box
    // itself.
    CloseList();
    SendNotify(zelMSG_COMBOCAPTURE, m_nId);
  }
}

void ComboBox::Deliver(const Event& e) {
  intptr_t self = reinterpret_cast<intptr_t>(this);
  const int msg = e.msg();
  if (m_fCapture) {
    CaptureEventHandler(e);
    // While the pen is captured, these four messages still get their normal handling. Others,
    // zelMSG_SETFOCUS among them, stop here.
    if (msg != zelMSG_KEY && msg != zelMSG_KILLFOCUS && msg != zelMSG_KEYCTRL && msg != zelMSG_KEYSHIFT) return;
  }
  switch (msg) {
    case zelMSG_PENDOWN: {
      Point p(static_cast<long>(e[0]), static_cast<long>(e[1]));
      Point screen = p;
      LogicToAbs(screen);
      // The test needs screen coordinates, whereas OnPenDown expects the untouched p.
      if (e[2] != 1 || Accept(screen) != this) return;
      m_fPenDown = 1;
      OnPenDown(p);
      return;
    }
    case zelMSG_PENUP:
      if (e[2] == 1 || m_fPenDown != 1) return;
      m_fPenDown = 0;
      OnPenUp();
      return;
    case zelMSG_SETFOCUS:
      if (m_fFocused) return;
      m_fFocused = 1;
      RedrawNow();
      SendNotify(zelMSG_GOTFOCUS, m_nId, self);
      // Gaining the focus opens the list by itself, unless there is nothing to show.
      if (m_nCount > 0) Open();
      return;
    case zelMSG_KILLFOCUS:
      if (!m_fFocused) return;
      m_fFocused = 0;
      if (m_fListOpen)
        CloseList();
      else
        RedrawNow();
      SendNotify(zelMSG_LOSTFOCUS, m_nId, self);
      return;
    case zelMSG_KEY: {
      int key = static_cast<int>(e[0]);
      // Keys 1 and 2 move the mark in the open list and wrap around. With five items, key 1 goes
      // from 0 to 4 and key 2 from 4 to 0; with nothing selected, key 2 starts at 0. The box's own
      // selection stays as it was until key 13.
      if ((key == 1 || key == 2) && m_fListOpen && m_pList) {
        int sel = m_pList->singleSelection(), n = m_pList->Count();
        if (n == 0) return;
        int next;
        if (key == 1) {
          if (sel < 0) return;  // nothing selected: up changes nothing
          next = sel == 0 ? n - 1 : sel - 1;
        } else {
          next = (sel + 1 >= n) ? 0 : sel + 1;
        }
        m_pList->Select(next);
        m_pList->MakeItemVisible(next);
      } else if (key == 3 || key == 4 || key == 9) {
        if (m_fListOpen) CloseList();
        // Keys 3 and 4 travel on as key 9, so the three have the same effect outside the box.
        PassOn(zelMSG_KEY, 9, e[2]);
      } else if (key == 13) {
        if (m_fListOpen) {
          // Has to come before CloseList, which clears m_pList. A negative selection is refused by
          // SetCurSel and keeps the old choice, yet the change message is sent all the same.
          if (m_pList) SetCurSel(m_pList->singleSelection());
          CloseList();
          SendNotify(zelMSG_COMBOSELCHANGE, m_nId);
        } else {
          Open();
        }
      }
      return;
    }
    case zelMSG_KEYCTRL:
    case zelMSG_KEYSHIFT:
    case zelMSG_KEYOTHER:
      if (m_fListOpen) CloseList();
      PassOn(msg, e[0], e[1]);
      return;
    default:
      Widget::Deliver(e);
  }
}

void ComboBox::Draw(ViewPort& vp) {
  const int w = W(), h = H();
  PaintPort c(w, h);
  const int ox = 0, oy = 0;
  c.ForeColor(zelWHITE);
  c.Line(ox, h - 1, w - 1, h - 1);
  c.LineTo(w - 1, oy);
  c.ForeColor(zelDARK);
  c.Line(w - 2, oy, ox, oy);
  c.LineTo(ox, h - 2);
  c.ForeColor(zelBLACK);
  c.Line(ox + 1, h - 2, ox + 1, oy + 1);
  c.LineTo(w - 2, oy + 1);
  c.ForeColor(zelGRAY);
  c.Line(w - 2, oy + 2, w - 2, h - 2);
  c.LineTo(ox + 2, h - 2);
  // With the focus the inside turns blue and the text white; the text's background must take the
  // same colour to blend in.
  uint32_t inside = m_fFocused ? zelBLUE : m_nBackColor;
  c.ForeColor(inside);
  c.FillColor(inside);
  c.Rectangle(ox + 2, oy + 2, w - 3, h - 3);
  if (m_pSelText) {
    c.ForeColor(m_fFocused ? zelWHITE : m_nForeColor);
    c.BackColor(inside);
    c.MoveTo(3, (h - m_nGlyphH) / 2);
    c.SizeDrawString(m_pSelText, -1, m_nGlyphW, m_nGlyphH, m_pFont);
  }
  if (m_fFocused) {
    c.ForeColor(zelWHITE);
    c.FillColor(zelTRANSPARENT);
    c.Rectangle(ox + 3, oy + 3, w - 4, h - 4);
  }
  // Goes on last, because the inside fill above also covers the button's area.
  DrawButton(c);
  vp.MoveTo(m_Origin);
  vp.Draw(c);
}

void ComboBox::DrawButton(PaintPort& c) {
  // b and cc are the right and left columns, d and e the top and bottom rows. They match the area
  // IsOnButton tests.
  const int oy = 0, b = W() - 3, cc = b - 15, d = oy + 2, e = H() - 3;
  if (!m_fButtonPressed) {
    c.ForeColor(zelBLACK);
    c.Line(b - 14, e, b, e);
    c.LineTo(b, d);
    c.ForeColor(zelGRAY);
    c.Line(b - 1, d, cc, d);
    c.LineTo(cc, e);
    c.ForeColor(zelWHITE);
    c.Line(b - 14, e - 1, b - 14, oy + 3);
    c.LineTo(b - 2, oy + 3);
    c.ForeColor(zelDARK);
    c.Line(b - 1, oy + 3, b - 1, e - 1);
    c.LineTo(b - 13, e - 1);
    c.ForeColor(zelGRAY);
    c.FillColor(zelGRAY);
    c.Rectangle(b - 13, oy + 4, b - 2, e - 2);
    c.ForeColor(zelDARK);
    c.Line(b - 5, oy + 6, b - 11, oy + 6);
    c.LineTo(b - 8, e - 4);
    c.ForeColor(zelWHITE);
    c.Line(b - 7, e - 4, b - 4, oy + 6);
  } else {
    c.ForeColor(zelBLACK);
    c.FillColor(zelGRAY);
    c.Rectangle(cc, d, b, e);
    c.ForeColor(zelDARK);
    c.Line(cc, e, b, e);
    c.LineTo(b, d);
    // The arrow sits one pixel further right and down than in the raised button.
    c.Line(b - 4, oy + 7, b - 10, oy + 7);
    c.LineTo(b - 7, e - 3);
    c.ForeColor(zelWHITE);
    c.Line(b - 6, e - 3, b - 3, oy + 7);
  }
}

void ComboBox::RedrawButton() {
  // The button alone: the rest of the box keeps its pixels.
  ViewPort vp(*this);
  PaintPort c(W(), H());
  c.FillBackground(static_cast<int>(zelBITMAP_TRANSPARENT));
  DrawButton(c);
  vp.MoveTo(m_Origin.x + W() - 18, m_Origin.y + 2);
  // Copies 16 columns from W() - 18, which are exactly cc to b in DrawButton, and rows 2 to H() -
  // 3, to the same place in the box.
  vp.Draw(c, W() - 18, 2, 16, H() - 4);
}
