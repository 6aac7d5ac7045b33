/*
 * Reads a form's attributes and gathers its fields into one submission. Each field produces its
 * own piece and is told which element was pressed, while the form joins the pieces or sizes and
 * fills a body. Query text stays in m_strSubmit and a POST body in m_pBuffer until it is released
 * or rebuilt. The list does not own the fields, so a listed field must stay alive while the form
 * uses it.
 */
#include "layout/forms/TagFORM.h"

#include <cstdio>
#include <limits>
#include <string>

#include "layout/forms/Multipart.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/forms/TagINPUT.h"
#include "layout/setup/SetupBridge.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/HTMLDocument.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kCheckKey = 3;

template <typename Visit>
void forEachField(const _ObList& list, Visit visit) {
  void* pos = list.m_pFirst;
  while (pos) {
    auto* field = static_cast<_TagFORMFIELD*>(list.getNext(pos));
    if (field) visit(field);
  }
}

}  // namespace

_TagFORM::_TagFORM(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

// This empties the list only and leaves the fields themselves alone.
_TagFORM::~_TagFORM() { m_fieldList.removeAll(); }

void _TagFORM::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    String value;
    if (is("action")) {
      _HTMLAttr::parseString(end, attr, m_strAction);
    } else if (is("method")) {
      _HTMLAttr::parseString(end, attr, value);
      // Values other than POST, an empty one included, select GET.
      m_nMethod = value.equalsIgnoreCase(String("POST")) ? kFormPost : kFormGet;
    } else if (is("enctype")) {
      _HTMLAttr::parseString(end, attr, value);
      // A given type other than the URL encoding selects multipart, even an unknown one. Without
      // the attribute the form keeps the URL encoding.
      m_nEnctype = value.equalsIgnoreCase(String("application/x-www-form-urlencoded")) ? kEncUrl : kEncMultipart;
    } else if (is("name")) {
      _HTMLAttr::parseString(end, attr, m_strName);
    } else if (is("onsubmit")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnSubmit);
    } else if (is("onreset")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnReset);
    } else {
      return false;
    }
    return true;
  });
  // This waits until the attributes are read, because a method attribute standing after the action
  // would overwrite the setup mode.
  if (!m_strAction.equals(String("setup://"))) return;
  // Only the box's own pages may edit the settings; elsewhere the form
  // sends nothing and its inputs show no settings.
  if (m_pDoc && m_pDoc->isTrusted()) {
    m_nMethod = kFormSetup;
    br_initSetup();
  } else {
    m_fInert = 1;
    std::printf("refused on an untrusted page: setup://\n");
    std::fflush(stdout);
  }
}

String _TagFORM::getActionString() const { return m_fInert ? String() : m_strAction; }

int _TagFORM::submit(_TagBeh* pressed) {
  // A form without fields sends nothing of an earlier submission.
  if (!m_fieldList.m_pFirst) {
    m_strSubmit = String();
    m_pBuffer.reset();
    return 0;
  }
  // A setup form takes this branch too, so its fields are joined as query text and no body is
  // built.
  if (m_nMethod != kFormPost) {
    setMethodGETString(pressed);
    return 1;
  }
  // The old body goes first, so a build that fails below leaves no body instead of an outdated
  // one.
  m_pBuffer.reset();
  if (m_nEnctype == kEncUrl) {
    setMethodGETString(pressed);
    // The URL-encoded body is the same text a GET would carry, so m_strSubmit is filled as well.
    m_pBuffer = std::make_unique<_Buffer>(m_strSubmit.data(), m_strSubmit.length());
  } else if (m_nEnctype == kEncMultipart) {
    setMultipartData(pressed);
  }
  // 1 says that the form has fields, not that a body exists: a multipart body that is too large or
  // cannot be reserved leaves m_pBuffer null.
  return 1;
}

void _TagFORM::reset() {
  forEachField(m_fieldList, [](_TagFORMFIELD* f) { f->reset(); });
}

void _TagFORM::radioGroupCheck(intptr_t field) {
  auto* clicked = reinterpret_cast<_TagFORMFIELD*>(field);
  // The number is looked up in the field list before it is used as an object, so a value that
  // matches no listed field is ignored.
  if (!clicked || !m_fieldList.getObjPosition(clicked)) return;
  const String name = clicked->getName();
  forEachField(m_fieldList, [&](_TagFORMFIELD* f) {
    auto* input = dynamic_cast<_TagINPUT*>(f);
    // Group names match without regard to case, and inputs of other types sharing the name are
    // left alone.
    if (!input || input->m_nType != kInputRadio || !input->getName().equalsIgnoreCase(name)) return;
    input->m_fPicked = input == clicked ? 1 : 0;
    // The picked state is kept in the field, since its native control may not exist. An existing
    // control is updated to agree with it.
    if (input->m_pCtrl) zelView_SetValue(input->m_pCtrl->handle(), kCheckKey, input == clicked ? 1 : 0);
  });
}

// Encodes for a query or URL-encoded body: "a b&c" becomes "a+b%26c".
String _TagFORM::encodeFormURL(const String& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are read as unsigned, so those above 127 give valid indexes into the hex digits.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const long n = p ? text.length() : 0;
  // Three output bytes per input byte cover an escaped character. A lone CR or LF needs six, and
  // the string then grows by itself if necessary.
  out.reserve(static_cast<size_t>(n) * 3);
  for (long i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '@' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else if (c == '\r' || c == '\n') {
      out += "%0D%0A";
      // A CR LF pair is one line end, so its LF is skipped. Lone CR and lone LF also come out as
      // the full pair.
      if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
    } else {
      out += '%';
      // The high half of the byte comes first: '&' is 0x26, giving the digits 2 and 6.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return String(out.data(), 0, static_cast<long>(out.size()));
}

void _TagFORM::setMethodGETString(_TagBeh* pressed) {
  std::string joined;
  forEachField(m_fieldList, [&](_TagFORMFIELD* f) {
    const String piece = f->getSubmitString(this, pressed);
    if (piece.isEmpty()) return;
    // The separator is written only between pieces that have content: a=1, an empty piece and b=2
    // give "a=1&b=2".
    if (!joined.empty()) joined += '&';
    joined.append(piece.data(), static_cast<size_t>(piece.length()));
  });
  m_strSubmit = String(joined.data(), 0, static_cast<long>(joined.size()));
}

void _TagFORM::setMultipartData(_TagBeh* pressed) {
  size_t total = kMultipartClosingSize;
  bool fits = true;
  forEachField(m_fieldList, [&](_TagFORMFIELD* f) {
    const size_t part = f->getMultipartDataSize(pressed);
    // Comparing with the room left avoids the overflow that adding first could cause.
    if (part > std::numeric_limits<size_t>::max() - total) fits = false;
    else total += part;
  });
  // The body's storage is counted in 32 bits: a larger one is not built.
  m_pBuffer = std::make_unique<_Buffer>();
  // The tests run from left to right, so storage is requested only for a total that fits.
  if (!fits || total > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      !m_pBuffer->init(static_cast<long>(total))) {
    m_pBuffer.reset();
    return;
  }
  // This second walk must write what the first one counted, so it passes the same pressed element
  // and the fields must not change in between.
  forEachField(m_fieldList, [&](_TagFORMFIELD* f) { f->addMultipartData(m_pBuffer.get(), pressed); });
  addMultipartClosing(m_pBuffer.get());
}
