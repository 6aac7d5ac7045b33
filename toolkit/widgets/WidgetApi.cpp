/*
 * Turns the flat calls of applications into virtual calls on Widget objects. Creation maps a type
 * number to a class, adds the new widget, with its scroll bar where it has one, to a parent pane
 * and returns the pointer as the handle. The other functions turn the handle back into a live
 * widget, narrowed to a list box, text field or scroll bar where only that will do. The lock has
 * to come before that lookup: panes are destroyed under it, so a widget found live stays whole for
 * the rest of the call.
 */
#include "toolkit/widgets/WidgetApi.h"

#include <memory>
#include <new>

#include "toolkit/widgets/Button.h"
#include "toolkit/widgets/Caption.h"
#include "toolkit/widgets/ComboBox.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/widgets/Label.h"
#include "toolkit/widgets/ListBox.h"
#include "toolkit/widgets/MultiTextField.h"
#include "toolkit/widgets/Scroll.h"
#include "toolkit/widgets/TextField.h"
#include "toolkit/winsys/WinObj.h"
#include "toolkit/winsys/WinSys.h"

namespace {

// The live widget a handle names, or null.
Widget* liveWidget(zelHVIEW handle) {
  Pane* pane = reinterpret_cast<Pane*>(handle);
  // The registry is asked first because dynamic_cast reads the object, which a dead pointer no
  // longer has. A live pane that is not a widget also gives null.
  return Pane::IsPane(pane) ? dynamic_cast<Widget*>(pane) : nullptr;
}

Widget* createWidget(int type, const zelRect& r, int style, intptr_t id, int gw, int gh, const char* font,
                     Scroll** bar) {
  // Two types share their rectangle with a bar. With r running from 0 to 99 across, the field gets
  // 0 to 81 and the bar 88 to 99, edges included, which leaves six columns between them.
  const zelRect beside(r.left(), r.top(), r.right() - 18, r.bottom());
  const zelRect barRect(r.right() - 11, r.top(), r.right(), r.bottom());
  switch (type) {
    case 0:
      return new Label(r, style, static_cast<int>(id), gw, gh, font);
    case 1:
      return new Button(r, style, id, gw, gh, font);
    case 2:
      return new TextField(r, id, style == 1, gw, gh, font);
    case 3: {
      // Held by a unique_ptr so that the field is deleted if making the bar throws. Field and bar
      // carry the same id.
      auto field = std::make_unique<MultiTextField>(beside, id, style == 1, gw, gh, font);
      *bar = new Scroll(barRect, id);
      field->SetScroll(*bar);
      return field.release();
    }
    case 4: {
      auto list = std::make_unique<ListBox>(beside, id, style == 1, gw, gh, font);
      *bar = new Scroll(barRect, id);
      list->SetScroll(*bar);
      return list.release();
    }
    case 5:
      return new ComboBox(r, id, gw, gh, font);
    case 6:
      return new Scroll(r, id);
    case 7:
      return new Caption(style, id, gw, gh, font);
    default:
      return nullptr;
  }
}

// Takes a widget whose making failed part way back out of `into` and
// deletes it: its caller never got the handle, so nothing else would.
void discard(Pane* into, Pane* widget) {
  if (!widget) return;
  auto* view = dynamic_cast<View*>(into);
  try {
    // A true answer means the view has taken the pane out and deleted it; otherwise the lines
    // below do both.
    if (view && view->DestroyChild(widget)) return;
  } catch (const std::bad_alloc&) {
    return;  // out of the window and deleted; only the repaint of its place failed
  }
  // Out of the registry before the destructors run, so that IsPane no longer answers for a
  // half-destroyed object.
  if (WinObj::PaneManager) WinObj::PaneManager->remove(widget);
  delete widget;
}

}  // namespace

zelHVIEW zelWidget_Create(int type, zelHVIEW parent, int left, int top, int right, int bottom, intptr_t,
                          int style, intptr_t id, int glyphW, int glyphH, const char* fontName) {
  WinSysLock lock;
  // A parent that is not a live pane, or no desktop, would leave the widget
  // owned by nothing (or added to freed memory): nothing is made.
  Pane* into = parent ? reinterpret_cast<Pane*>(parent) : Desktop::theDesktop();
  if (!into || !Pane::IsPane(into)) return 0;
  Scroll* bar = nullptr;
  Widget* widget = createWidget(type, zelRect(left, top, right, bottom), style, id, glyphW, glyphH, fontName, &bar);
  if (!widget) return 0;
  try {
    // The bar is added as a sibling of the widget, not as its child. It stays null for types
    // without one, and discard ignores a null.
    into->Add(widget);
    if (bar) into->Add(bar);
    widget->AutoRedraw();
  } catch (...) {
    discard(into, bar);
    discard(into, widget);
    throw;
  }
  return reinterpret_cast<zelHVIEW>(widget);
}

void zelWidget_SetText(zelHVIEW handle, const char* text) {
  WinSysLock lock;
  if (Widget* w = liveWidget(handle)) {
    w->SetText(text);
    // Repaints only while the widget is visible with its parents and automatic repainting is on;
    // the text is stored either way.
    w->AutoRedraw();
  }
}

void zelWidget_AddText(zelHVIEW handle, const char* text) {
  WinSysLock lock;
  if (Widget* w = liveWidget(handle)) {
    w->AddText(text);
    w->AutoRedraw();
  }
}

void zelWidget_GetText(zelHVIEW handle, char* buf, int n) {
  WinSysLock lock;
  if (Widget* w = liveWidget(handle)) w->GetText(buf, n);
}

void zelWidget_SetFocus(zelHVIEW handle) {
  WinSysLock lock;
  if (Widget* w = liveWidget(handle)) w->SetFocus();
}

void zelWidget_Clear(zelHVIEW handle) {
  WinSysLock lock;
  if (Widget* w = liveWidget(handle)) {
    w->Clear();
    w->AutoRedraw();
  }
}

void zelListBox_Select(zelHVIEW handle, int op, int index) {
  WinSysLock lock;
  auto* list = dynamic_cast<ListBox*>(liveWidget(handle));
  if (!list || index < 0 || index >= list->Count()) return;
  if (op == 2000 && !list->IsSelected(index))
    list->Select(index);
  else if (op == 2001 && list->IsSelected(index))
    list->Deselect(index);
  else if (op == 2002)
    list->ToggleSelect(index);
  // Reached with any op once the index is valid, so an op that changes nothing still scrolls the
  // item into view.
  list->MakeItemVisible(index);
}

void zelListBox_GetSelItems(zelHVIEW handle, int* values, int n) {
  WinSysLock lock;
  auto* list = dynamic_cast<ListBox*>(liveWidget(handle));
  if (!list || !values) return;
  // Slots past the selection keep -1: with items 1 and 4 selected and n of 4 the array reads 1, 4,
  // -1, -1. A selection longer than n is cut off at n.
  for (int i = 0; i < n; ++i) values[i] = -1;
  int stored = 0;
  for (int i = 0; i < list->Count() && stored < n; ++i)
    if (list->IsSelected(i)) values[stored++] = i;
}


void zelMultiTextField_SetWrap(zelHVIEW handle, int wrap) {
  WinSysLock lock;
  if (auto* field = dynamic_cast<MultiTextField*>(liveWidget(handle))) field->SetWrap(wrap != 0);
}

void zelScroll_SetRange(zelHVIEW handle, int minimum, int maximum, int page, int percent) {
  WinSysLock lock;
  if (auto* bar = dynamic_cast<Scroll*>(liveWidget(handle))) bar->Range(minimum, maximum, page, percent);
}
