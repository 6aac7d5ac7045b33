/*
 * The constructor runs parseAttribute, which reads the attributes, sizes and creates the text
 * control, and loads the element's content into it. From then on the text lives in the control:
 * getValue copies it out on each call, and reset writes the initial text kept in m_pszInitText
 * back. The two multipart methods start from getValue and apply the same conditions, so the
 * announced size matches the part that is added.
 */
#include "layout/forms/TagTEXTAREA.h"

#include <new>
#include <vector>

#include "layout/flow/LayoutStatus.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/forms/Multipart.h"
#include "layout/views/XMultiTextField.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {
constexpr int kKeyTextLength = 13;
}  // namespace

_TagTEXTAREA::_TagTEXTAREA(_Tag* tag, _HTMLDocument* doc) : _TagFIELDBOX(tag, doc) { parseAttribute(); }

_TagTEXTAREA::~_TagTEXTAREA() = default;

void _TagTEXTAREA::parseAttribute() {
  bool readOnly = false;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("name")) {
      String raw;
      _HTMLAttr::parseString(end, attr, raw);
      m_strName = decodedAttribute(raw, true);
    } else if (is("wrap")) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      if (v.equalsIgnoreCase(String("soft"))) m_nWrap = kWrapSoft;
      if (v.equalsIgnoreCase(String("hard"))) m_nWrap = kWrapHard;
      if (v.equalsIgnoreCase(String("off"))) m_nWrap = kWrapOff;
    } else if (is("cols") || is("rows")) {
      long& field = is("cols") ? m_lCols : m_lRows;
      long n = field;
      _HTMLAttr::parseNumber(end, attr, n);
      // A zero or negative number gives the default, so cols="-5" becomes 30 and rows="0" becomes
      // 10.
      field = n <= 0 ? (&field == &m_lCols ? 30 : 10) : clampAttrNumber(n);
    } else if (is("readonly")) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      if (v.equalsIgnoreCase(String("true"))) readOnly = true;
      if (v.equalsIgnoreCase(String("false"))) readOnly = false;
    } else {
      return false;
    }
    return true;
  });
  int cw = 0, ch = 0;
  zelWinSys_GetSystemFontSize(&cw, &ch);
  m_lCtrlInset = 2;
  // The product is formed in long long before clampPage limits it. With cells 8 wide, 30 columns
  // give 30 * 8 + 8 = 248.
  m_lWidth = clampPage(static_cast<long long>(m_lCols) * cw + 8);
  m_lHeight = clampPage(static_cast<long long>(m_lRows) * ch + 5);
  createControl(new _xMultiTextField, kWidgetMultiText, readOnly ? 1 : 0);
  // Wrapping is set on the control's handle, so this has to follow createControl.
  if (m_nWrap == kWrapOff) zelMultiTextField_SetWrap(ctrlHandle(), 0);
  applyStyleColours();
  const String raw = m_pTag ? String(m_pTag->m_text) : String();
  // The decoded text is kept as well as shown, because reset needs it after the user has edited
  // the field.
  if (!raw.isEmpty()) m_pszInitText.reset(_HTMLCDATA::createSkipSemicolon(raw.data(), raw.length(), true));
  zelWidget_SetText(ctrlHandle(), m_pszInitText ? m_pszInitText.get() : "");
}

String _TagTEXTAREA::getValue() {
  const zelHVIEW h = ctrlHandle();
  if (!h) return String();
  const intptr_t length = zelView_GetValue(h, kKeyTextLength);
  // The bound keeps length + 1, the room for the terminator, within the int that zelWidget_GetText
  // takes.
  if (length < 0 || length >= INT32_MAX) return String();
  std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
  if (!text) return String();
  // Terminated beforehand, so the buffer is a valid empty string even if nothing is written into
  // it.
  text[0] = '\0';
  zelWidget_GetText(h, text.get(), static_cast<int>(length) + 1);
  return String(text.get());
}

void _TagTEXTAREA::reset() {
  if (ctrlHandle()) zelWidget_SetText(ctrlHandle(), m_pszInitText ? m_pszInitText.get() : "");
}

void _TagTEXTAREA::setFocus(bool focus) {
  if (focus && m_pCtrl) m_pCtrl->setFocus();
}

size_t _TagTEXTAREA::getMultipartDataSize(_TagBeh*) {
  const String value = submitText(getValue());
  return (m_strName.isEmpty() || value.isEmpty()) ? 0 : multipartTextPartSize(submitText(m_strName), value);
}

void _TagTEXTAREA::addMultipartData(_Buffer* body, _TagBeh*) {
  // An empty name or value adds no part, just as getMultipartDataSize counts 0 for it.
  const String value = submitText(getValue());
  if (!m_strName.isEmpty() && !value.isEmpty()) addMultipartTextPart(body, submitText(m_strName), value);
}
