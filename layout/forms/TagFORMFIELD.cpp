/*
 * Keeps a native control aligned with its laid-out box and supplies the default answers for a form
 * that builds a submission. By default a field sends nothing: its value is empty and its multipart
 * size is zero, so a derived field overrides these to take part. The query piece is built from the
 * virtual getValue(), so overriding that one method is enough to get a name and value pair. Both
 * halves pass through submitText() before they are URL-encoded.
 */
#include "layout/forms/TagFORMFIELD.h"

#include <algorithm>
#include <climits>
#include <string>

#include "layout/forms/TagFORM.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

constexpr uint32_t kUnsetColour = 0xFFFFFE;
constexpr int kForeColourKey = 1000;
constexpr int kBackColourKey = 1001;

int toInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN + 1, INT_MAX)); }

}  // namespace

_TagFORMFIELD::_TagFORMFIELD(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) {}

_TagFORMFIELD::~_TagFORMFIELD() = default;

zelHVIEW _TagFORMFIELD::viewWindow() const {
  return m_pDoc ? reinterpret_cast<zelHVIEW>(htmlViewWindow(m_pDoc->m_pView)) : 0;
}

// Has no effect until the control exists, so a derived constructor calls it after making the
// control. A colour equal to kUnsetColour is not passed on, and the control keeps its own.
void _TagFORMFIELD::applyStyleColours() {
  const zelHVIEW h = ctrlHandle();
  if (!h || !m_pStyle) return;
  if (m_pStyle->m_info.m_dwColor != kUnsetColour)
    zelView_SetValue(h, kForeColourKey, static_cast<intptr_t>(m_pStyle->m_info.m_dwColor));
  if (m_pStyle->m_info.m_dwBackgroundColor != kUnsetColour)
    zelView_SetValue(h, kBackColourKey, static_cast<intptr_t>(m_pStyle->m_info.m_dwBackgroundColor));
}

void _TagFORMFIELD::draw(_DrawInfor* info) {
  if (!info) return;
  const zelRect* clip = info->m_pClip;
  // Edges are inclusive: a box at 10 with width 16 ends at 25. The sum is made in long long so
  // that a large position plus width cannot overflow where long has 32 bits.
  const long long right = static_cast<long long>(m_lX) + m_lWidth - 1;
  const long long bottom = static_cast<long long>(m_lY) + m_lHeight - 1;
  if (clip && clip->right() >= m_lX && right >= clip->left() && clip->bottom() >= m_lY && bottom >= clip->top()) {
    const DrawTarget port(info);
    port.setValue(kPortFill, static_cast<long>(zelGRAY));
    port.setValue(kPortFore, static_cast<long>(zelBLACK));
    port.rectangle(toInt(info->m_lOffsetX + static_cast<long long>(m_lX)),
                   toInt(info->m_lOffsetY + static_cast<long long>(m_lY)), toInt(info->m_lOffsetX + right),
                   toInt(info->m_lOffsetY + bottom));
  }
  _TagBeh::draw(info);
}

Point _TagFORMFIELD::getLeftTop() const {
  if (!m_dataList.m_pFirst) return Point(m_lX, m_lY);
  const auto* first = static_cast<const _TextObj*>(m_dataList.m_pFirst->m_pObject);
  // Text that starts above the box raises the top; the left edge stays that of the box.
  return Point(m_lX, std::min<long>(m_lY, first->top()));
}

void _TagFORMFIELD::reset() {}

String _TagFORMFIELD::getValue() { return String(); }

size_t _TagFORMFIELD::getMultipartDataSize(_TagBeh*) { return 0; }

void _TagFORMFIELD::addMultipartData(_Buffer*, _TagBeh*) {}

String _TagFORMFIELD::submitText(const String& text) const {
  if (!m_pDoc || m_pDoc->m_metaInfo.m_nCharset != CHARSET_UTF8 || !text.data()) return text;
  const std::string out = _HTMLCharSet::latin1ToUtf8(text.data(), text.length());
  return String(out.data(), 0, static_cast<long>(out.size()));
}

String _TagFORMFIELD::getSubmitString(_TagFORM*, _TagBeh*) {
  const String name = submitText(getName());
  const String value = submitText(getValue());
  if (name.isEmpty() || value.isEmpty()) return String();
  String piece = _TagFORM::encodeFormURL(name);
  piece += String("=");
  piece += _TagFORM::encodeFormURL(value);
  return piece;
}

int _TagFORMFIELD::moveCtrl(long x, long y) {
  if (styleHidden()) return 2;
  const long nx = x + m_lX, ny = y + m_lY;
  // The hidden case above returns without storing a position, so the next visible call still
  // compares with the last position given to the control.
  if (nx == m_lCtrlX && ny == m_lCtrlY) return 1;
  m_lCtrlX = nx;
  m_lCtrlY = ny;
  if (m_pCtrl) m_pCtrl->move(nx + m_lCtrlInset, ny + m_lCtrlInset);
  return 1;
}
