/*
 * Builds a drop-down or list box from a SELECT's options and answers the form with the values
 * chosen in it. The option records are shared by all of this: each holds the page's own selected
 * flag, which reset() puts back, and an index equal to its row in the control, which links the
 * user's choice to a value. Options are read first, then measured for the box size, then copied
 * into the new control. The query and multipart paths both start from selectedValues(), so they
 * send the same choices.
 */
#include "layout/forms/TagSELECT.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "layout/flow/LayoutStatus.h"
#include "layout/forms/TagFORM.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/forms/Multipart.h"
#include "layout/views/XComboBox.h"
#include "layout/views/XListBox.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/ComboBox.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

// Value keys and actions of the list and combo boxes.
constexpr int kKeySelCount = 7, kKeyListSel = 8, kKeyComboSel = 12;
constexpr int kSelect = 2000, kDeselect = 2001;

// The list holds plain pointers, so each option is taken out before it is deleted and the list
// ends up empty and reusable.
void deleteOptions(_ObList& options) {
  while (_Object* o = options.removeHead()) delete o;
}

}  // namespace

_TagSELECT::_TagSELECT(_Tag* tag, _HTMLDocument* doc) : _TagFIELDBOX(tag, doc) {
  try {
    parseAttribute();
  } catch (...) {
    // No destructor runs for an element not made.
    deleteOptions(m_optionList);
    throw;
  }
}

_TagSELECT::~_TagSELECT() { deleteOptions(m_optionList); }

void _TagSELECT::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("name")) {
      String raw;
      _HTMLAttr::parseString(end, attr, raw);
      m_strName = decodedAttribute(raw, false);
    } else if (is("multiple")) {
      m_fMultiple = 1;
      return false;
    } else if (is("size")) {
      long size = m_lSize;
      _HTMLAttr::parseNumber(end, attr, size);
      // Zero and negative sizes become 1, so the box has room for at least one line.
      m_lSize = size <= 0 ? 1 : clampAttrNumber(size);
    } else if (is("onchange")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnChange);
    } else if (is("value")) {
      _HTMLAttr::parseString(end, attr, m_strValue);
    } else if (is("onclick")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnClick);
    } else {
      return false;
    }
    return true;
  });
  // Waits for the attribute walk, because m_fMultiple decides whether a default option is
  // selected. It must precede the width below, which uses m_lMaxText.
  parseOptions(m_pTag ? String(m_pTag->m_text) : String());
  m_lCtrlInset = 2;
  int cw = 0, ch = 0;
  zelWinSys_GetSystemFontSize(&cw, &ch);
  const long long xw = zelFont_GetTextWidth(nullptr, "X", 1, cw, ch, 0);
  const long long lh = zelFont_GetHeight(nullptr, cw, ch, 0);
  // A drop-down's button stands inside its box: the text's room comes
  // beside it, or a short value ("1", "A") would be hidden under it.
  const long long button = isComboBox() ? ComboBox::kButtonSpan : 0;
  // One spare character is added to the longest text. With an "X" 8 wide and a longest text of 5,
  // a list box is 8 * 6 + 4 = 52 wide; at a line height of 16 and size 4 it is 16 * 4 + 4 = 68
  // high.
  m_lWidth = clampPage(xw * (m_lMaxText + 1) + 2LL * m_lCtrlInset + button);
  m_lHeight = clampPage(lh * m_lSize + 2LL * m_lCtrlInset);
  if (isComboBox())
    createControl(new _xComboBox, kWidgetComboBox, 0);
  else
    createControl(new _xListBox, kWidgetListBox, m_fMultiple ? 1 : 0);
  // Cleared before the options go in, because selectInCombo() may already count a change while
  // filling; clearing it afterwards would lose that count.
  m_nChangeSkip = 0;
  addOptionsToCtrl();
  applyStyleColours();
}

void _TagSELECT::parseOptions(const String& text) {
  deleteOptions(m_optionList);
  const bool rtl = (m_font.m_nFlags & kFontRightToLeft) != 0;
  const _OptionsRead read = readSelectOptions(text, rtl, this, m_optionList);
  m_lMaxText = read.maxText;
  // A single-choice SELECT without a selected option gets its first one. Setting the flag on the
  // record, not just in the control, means reset() returns to the same choice.
  if (!read.anySelected && !m_fMultiple && m_optionList.m_pFirst) {
    static_cast<_TagOPTION*>(m_optionList.getAt(m_optionList.m_pFirst))->m_fSelected = 1;
  }
}

void _TagSELECT::selectInCombo(long index) {
  const zelHVIEW h = ctrlHandle();
  // Setting the index it already has is skipped, so the counter rises only when the control is
  // really given a new one.
  if (zelView_GetValue(h, kKeyComboSel) == index) return;
  // Counted first: the combo box reports the change while it is being set.
  ++m_nChangeSkip;
  zelView_SetValue(h, kKeyComboSel, index);
}

void _TagSELECT::addOptionsToCtrl() {
  const zelHVIEW h = ctrlHandle();
  if (!h) return;
  const bool combo = isComboBox();
  void* pos = m_optionList.m_pFirst;
  long n = 0;
  while (pos) {
    // getNext() returns the current option and moves pos on to the following one, so pos is not to
    // be advanced again in the loop.
    auto* o = static_cast<_TagOPTION*>(m_optionList.getNext(pos));
    const String item = o->m_strContent.subString(0, m_lMaxText);
    const std::string text(item.data() ? item.data() : "", static_cast<size_t>(item.length()));
    zelWidget_AddText(h, text.c_str());
    if (o->m_fSelected) {
      if (combo)
        selectInCombo(n);
      else
        zelListBox_Select(h, kSelect, static_cast<int>(n));
    }
    // Ties the record to the row it was just added as; selectedValues() and reset() depend on this
    // match.
    o->m_lIndex = n++;
  }
}

void _TagSELECT::reset() {
  const zelHVIEW h = ctrlHandle();
  if (!h || !m_optionList.m_pFirst) return;
  const bool combo = isComboBox();
  void* pos = m_optionList.m_pFirst;
  while (pos) {
    auto* o = static_cast<_TagOPTION*>(m_optionList.getNext(pos));
    if (combo) {
      if (o->m_fSelected) selectInCombo(o->m_lIndex);
    } else {
      // A list box can hold choices the user added, so unmarked options are deselected explicitly.
      // A drop-down needs no such step, as a new index replaces the old.
      zelListBox_Select(h, o->m_fSelected ? kSelect : kDeselect, static_cast<int>(o->m_lIndex));
    }
  }
}

void _TagSELECT::setFocus(bool focus) {
  if (focus && m_pCtrl) m_pCtrl->setFocus();
}

std::vector<String> _TagSELECT::selectedValues() const {
  std::vector<String> values;
  const zelHVIEW h = ctrlHandle();
  // A SELECT without a control, options or a name contributes nothing to either kind of
  // submission.
  if (!h || !m_optionList.m_pFirst || m_strName.isEmpty()) return values;
  // An empty value is sent too ("name="), as a server reading the form
  // expects every chosen option.
  auto take = [&](const _TagOPTION* o) { values.push_back(o->m_strValue); };
  if (m_fMultiple) {
    const intptr_t n = zelView_GetValue(h, kKeySelCount);
    if (n <= 0) return values;
    std::vector<int> chosen;
    try {
      // The slots start at -1, which equals no option index, so any that the control leaves
      // unfilled select nothing.
      chosen.assign(static_cast<size_t>(n), -1);
    } catch (const std::bad_alloc&) {
      // If memory runs out the field is left out of the submission instead of the exception
      // reaching the form.
      return values;
    }
    zelListBox_GetSelItems(h, chosen.data(), static_cast<int>(n));
    size_t next = 0;
    void* pos = m_optionList.m_pFirst;
    // Walks both sequences once, which relies on the chosen rows being in ascending order. With
    // rows 1 and 3 chosen, option 0 is passed over, 1 is taken, 2 is passed over, 3 is taken and
    // the loop stops.
    while (pos && next < chosen.size()) {
      auto* o = static_cast<_TagOPTION*>(m_optionList.getNext(pos));
      if (o->m_lIndex != chosen[next]) continue;
      ++next;
      take(o);
    }
    return values;
  }
  const intptr_t index = zelView_GetValue(h, isComboBox() ? kKeyComboSel : kKeyListSel);
  // A negative index means that no row is chosen.
  if (index < 0) return values;
  void* pos = m_optionList.m_pFirst;
  while (pos) {
    auto* o = static_cast<_TagOPTION*>(m_optionList.getNext(pos));
    if (o->m_lIndex == index) {
      take(o);
      break;
    }
  }
  return values;
}

String _TagSELECT::getSubmitString(_TagFORM*, _TagBeh*) {
  String piece;
  const String name = _TagFORM::encodeFormURL(submitText(m_strName));
  for (const String& v : selectedValues()) {
    // Repeats the name for each chosen value: values 1 and 2 under the name c give "c=1&c=2". The
    // equals sign makes the piece non-empty after the first round, even for an empty value.
    if (!piece.isEmpty()) piece += String("&");
    piece += name;
    piece += String("=");
    piece += _TagFORM::encodeFormURL(submitText(v));
  }
  return piece;
}

size_t _TagSELECT::getMultipartDataSize(_TagBeh*) {
  size_t size = 0;
  const String name = submitText(m_strName);
  // Counts the parts that addMultipartData() writes. Both passes query the control anew, so the
  // selection must not change between them.
  for (const String& v : selectedValues()) size += multipartTextPartSize(name, submitText(v));
  return size;
}

void _TagSELECT::addMultipartData(_Buffer* body, _TagBeh*) {
  const String name = submitText(m_strName);
  for (const String& v : selectedValues()) addMultipartTextPart(body, name, submitText(v));
}
