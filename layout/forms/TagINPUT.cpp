/*
 * Turns the attributes of an input element into a sized box with a native control, and reads that
 * control back for the form. Construction has a fixed order: attributes, box size, control,
 * colours, each step relying on the ones before. The page's own value and check state stay in the
 * object as the defaults that reset() restores, while getValue() asks the control for what the
 * user entered. For a multipart body the size pass must come first: it opens the upload file and
 * records its length, and the write pass sends and closes it.
 */
#include "layout/forms/TagINPUT.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "layout/flow/LayoutStatus.h"
#include "layout/forms/Multipart.h"
#include "layout/forms/TagFORM.h"
#include "layout/paint/DrawInfor.h"
#include "layout/setup/SetupBridge.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/views/XButton.h"
#include "layout/views/XFileField.h"
#include "layout/views/XTextField.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/image/Image.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

enum : int { kCheckKey = 3, kTabStopKey = 4, kLengthKey = 13, kMaskKey = 2003, kMaxLengthKey = 2004 };
constexpr int kDefaultSize = 20;

struct TypeName {
  const char* name;
  int code;
};
constexpr TypeName kTypes[] = {{"hidden", kInputHidden},     {"file", kInputFile},     {"image", kInputImage},
                               {"checkbox", kInputCheckbox}, {"radio", kInputRadio},   {"submit", kInputSubmit},
                               {"reset", kInputReset},       {"button", kInputButton}, {"password", kInputPassword},
                               {"text", kInputText}};

// The text with character references resolved, TAB as a blank, no breaks.
std::unique_ptr<char[]> decoded(const String& text) {
  char* d = _HTMLCDATA::create(text.data() ? text.data() : "", text.length(), false);
  return std::unique_ptr<char[]>(d);
}

String toString(const std::string& s) { return String(s.data(), 0, static_cast<long>(s.size())); }

}  // namespace

_TagINPUT::_TagINPUT(_Tag* tag, _HTMLDocument* doc) : _TagFORMFIELD(tag, doc) {
  parseAttribute();
  applyStyleColours();
}

_TagINPUT::~_TagINPUT() = default;

// Stores a private copy including the terminator. Null removes the value, which
// hasValueAttribute() then reports as absent.
void _TagINPUT::setValueText(const char* text) {
  if (!text) {
    m_pszValue.reset();
    return;
  }
  const size_t n = std::strlen(text);
  m_pszValue = std::make_unique<char[]>(n + 1);
  std::memcpy(m_pszValue.get(), text, n + 1);
}

void _TagINPUT::parseAttribute() {
  // The callback returns true when it has read the attribute's value itself and moved end past it;
  // false leaves the walker to step over any value.
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    String value;
    if (is("name")) {
      _HTMLAttr::parseString(end, attr, value);
      auto d = decoded(value);
      m_strName = String(d ? d.get() : "");
    } else if (is("type")) {
      _HTMLAttr::parseString(end, attr, value);
      // An unknown type name matches no entry and leaves the type as it was, which is kInputText
      // unless an earlier type attribute changed it.
      for (const TypeName& t : kTypes)
        if (value.equalsIgnoreCase(String(t.name))) m_nType = t.code;
    } else if (is("value")) {
      _HTMLAttr::parseString(end, attr, value);
      // An empty value counts as none: m_pszValue keeps its earlier state, so a button still gets
      // its default caption and a checkbox still submits "on".
      if (!value.isEmpty())
        if (auto d = decoded(value)) m_pszValue = std::move(d);
    } else if (is("size")) {
      long n = m_lSize;
      _HTMLAttr::parseNumber(end, attr, n);
      m_lSize = n <= 0 ? kDefaultSize : clampAttrNumber(n);
    } else if (is("maxlength")) {
      long n = m_lMaxLength;
      _HTMLAttr::parseNumber(end, attr, n);
      m_lMaxLength = clampAttrNumber(n);
    } else if (is("readonly")) {
      _HTMLAttr::parseString(end, attr, value);
      if (value.equalsIgnoreCase(String("true"))) m_fReadOnly = 1;
      if (value.equalsIgnoreCase(String("false"))) m_fReadOnly = 0;
    } else if (is("checked")) {
      m_fChecked = 1;
      return false;
    } else if (is("src")) {
      _HTMLAttr::parseString(end, attr, m_strSrc);
    } else if (is("onclick")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnClick);
    } else if (is("onchange")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnChange);
    } else {
      return false;
    }
    return true;
  });
  // Runs only after the whole walk, because type, size and value may come in any order and
  // together decide the box.
  makeBoxAndControl();
}

void _TagINPUT::makeBoxAndControl() {
  // The three button types need a caption from here on: the width below and the control's text
  // both read m_pszValue without a null check.
  if (!m_pszValue) {
    if (m_nType == kInputSubmit) setValueText("submit");
    if (m_nType == kInputReset) setValueText("reset");
    if (m_nType == kInputButton) setValueText("button");
  }
  int fw = 0, fh = 0;
  zelWinSys_GetSystemFontSize(&fw, &fh);
  auto tw = [&](const char* t) -> long long {
    return zelFont_GetTextWidth(nullptr, t, static_cast<int>(std::strlen(t)), fw, fh, 0);
  };
  const long long lh = zelFont_GetHeight(nullptr, fw, fh, 0);
  // Widths are computed in long long and clamped afterwards, since the size attribute can be
  // large. With an "X" 8 wide, a line height of 16 and size 20, a text input becomes 8 * 20 + 16 =
  // 176 wide and 16 + 6 = 22 high.
  long long w = m_lWidth, h = m_lHeight;
  switch (m_nType) {
    case kInputFile: m_lCtrlInset = 2; w = tw("File..") * m_lSize + 16; h = lh + 6; break;
    case kInputImage: m_lCtrlInset = 0; w = 20; h = 20; break;
    case kInputCheckbox: m_lCtrlInset = 0; w = 16; h = 16; break;
    case kInputRadio: m_lCtrlInset = 1; w = 15; h = 15; break;
    case kInputSubmit: case kInputReset: case kInputButton:
      m_lCtrlInset = 1; w = tw(m_pszValue.get()) + 14; h = lh + 2; break;
    case kInputPassword: m_lCtrlInset = 2; w = tw("*") * m_lSize + 16; h = lh + 6; break;
    case kInputText: m_lCtrlInset = 2; w = tw("X") * m_lSize + 16; h = lh + 6; break;
    // A hidden input keeps the width and height it came with, zero unless set before, and gets no
    // control.
    default: m_lCtrlInset = 0; break;
  }
  m_lWidth = clampPage(w);
  m_lHeight = clampPage(h);
  makeControl();
}

void _TagINPUT::makeControl() {
  const zelHVIEW parent = viewWindow();
  const intptr_t id = m_nNumber;
  const long in = m_lCtrlInset;
  // Right and bottom are inclusive, hence the extra 1. A radio box 15 wide at -100 with inset 1
  // gives a control from -99 to -87, which is 13 pixels. The starting position of -100 holds until
  // layout places the box and moveCtrl() follows.
  const long l = m_lX + in, t = m_lY + in, r = m_lX + m_lWidth - in - 1, b = m_lY + m_lHeight - in - 1;
  switch (m_nType) {
    case kInputCheckbox: case kInputRadio: case kInputSubmit: case kInputReset: case kInputButton: {
      const int style = m_nType == kInputCheckbox ? 3 : m_nType == kInputRadio ? 2 : 0;
      auto button = std::make_unique<_xButton>();
      button->create(kWidgetButton, parent, l, t, r, b, style, id, -1, -1, nullptr);
      // Ownership moves to m_pCtrl before ctrlHandle() is called, because that method reads the
      // handle through m_pCtrl and would return 0 otherwise.
      m_pCtrl = std::move(button);
      const zelHVIEW hb = ctrlHandle();
      if (m_nType == kInputCheckbox || m_nType == kInputRadio)
        zelView_SetValue(hb, kCheckKey, m_fChecked);
      else
        zelWidget_SetText(hb, m_pszValue.get());
      zelView_SetValue(hb, kTabStopKey, 1);
      break;
    }
    case kInputPassword: case kInputText: {
      int fw = -1, fh = -1;
      if (m_nType == kInputPassword) zelWinSys_GetSystemFontSize(&fw, &fh);
      auto field = std::make_unique<_xTextField>();
      field->create(kWidgetTextField, parent, l, t, r, b, m_nType == kInputText && m_fReadOnly ? 1 : 0, id, fw, fh,
                    nullptr);
      m_pCtrl = std::move(field);
      const zelHVIEW hf = ctrlHandle();
      if (m_nType == kInputPassword) zelView_SetValue(hf, kMaskKey, '*');
      if (m_pszValue) zelWidget_SetText(hf, m_pszValue.get());
      zelView_SetValue(hf, kMaxLengthKey, static_cast<intptr_t>(m_lMaxLength));
      break;
    }
    case kInputFile: {
      auto field = std::make_unique<_xFileField>();
      // The corners are the same inset-by-2 rectangle as above: 3 on the far sides is the inset
      // plus 1 for the inclusive edge.
      field->createField(parent, m_lX + 2, m_lY + 2, m_lX + m_lWidth - 3, m_lY + m_lHeight - 3, id);
      m_pCtrl = std::move(field);
      m_nFocusPart = 1;
      // A value written in the page is dropped, so the page cannot preselect a file. From here on
      // the name comes from the control alone, and reset() clears it.
      m_pszValue.reset();
      break;
    }
    default:
      break;
  }
}

void _TagINPUT::init() {
  // Needs m_pForm, so the input must have joined its form before this is called.
  if (m_pForm && m_pForm->isSetupForm()) runSetupDefaultValue();
}

void _TagINPUT::setData(int kind, const void* text) {
  // Tests showsText() rather than textLike(), because the latter also covers file inputs. Any kind
  // other than 0 is ignored.
  if (kind == 0 && showsText()) zelWidget_SetText(ctrlHandle(), static_cast<const char*>(text));
}

void _TagINPUT::takeImageSize(long width, long height) {
  // An image input starts as a 20 by 20 box. The first picture size replaces that and clears the
  // flag, so a later call no longer changes the layout.
  if (m_nType != kInputImage || !m_fSizeFromImage) return;
  m_lWidth = width;
  m_lHeight = height;
  m_fSizeFromImage = 0;
}

// The source depends on the type: text, password and file inputs return the control's current
// text, check and radio boxes their value only while checked, and the remaining types the stored
// value.
String _TagINPUT::getValue() {
  const zelHVIEW h = ctrlHandle();
  if (textLike()) {
    if (!h) return String();
    // The whole text, however long: its length comes from the control.
    const intptr_t n = zelView_GetValue(h, kLengthKey);
    // The upper limit keeps n + 1, the length with its terminator, within an int for the call
    // below.
    if (n <= 0 || n >= 0x7FFFFFFF) return String();
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    zelWidget_GetText(h, buf.data(), static_cast<int>(n) + 1);
    // Cuts the buffer at the first terminator, removing the extra byte and anything the control
    // left unfilled.
    buf.resize(std::strlen(buf.c_str()));
    return toString(buf);
  }
  if (m_nType == kInputCheckbox || m_nType == kInputRadio) {
    // An unchecked box answers with an empty string, which the base getSubmitString() turns into
    // no piece at all.
    if (!h || !zelView_GetValue(h, kCheckKey)) return String();
    return String(m_pszValue ? m_pszValue.get() : "on");
  }
  return m_pszValue ? String(m_pszValue.get()) : String();
}

// Restores what the page specified, not what the user last had. Hidden and image inputs have no
// control and return at once; for push buttons only m_fPicked is cleared.
void _TagINPUT::reset() {
  const zelHVIEW h = ctrlHandle();
  if (!h) return;
  if (textLike()) zelWidget_SetText(h, m_pszValue ? m_pszValue.get() : "");
  if (m_nType == kInputCheckbox || m_nType == kInputRadio) zelView_SetValue(h, kCheckKey, m_fChecked);
  m_fPicked = 0;
}

bool _TagINPUT::otherSubmitPressed(_TagBeh* pressed) const {
  // Only another submit input silences this one. A null pressed element, or one of a different
  // type, leaves the answer false.
  if (!pressed || m_nType != kInputSubmit || pressed == this) return false;
  const auto* other = dynamic_cast<const _TagINPUT*>(pressed);
  return other && other->m_nType == kInputSubmit;
}

String _TagINPUT::getSubmitString(_TagFORM*, _TagBeh* pressed) {
  // In a setup form the value is handed to the settings as a side effect of this call, and the
  // empty return keeps it out of the query.
  if (m_pForm && m_pForm->isSetupForm()) {
    getSetupInputValue(this);
    return String();
  }
  if (otherSubmitPressed(pressed)) return String();
  return _TagFORMFIELD::getSubmitString(nullptr, pressed);
}

bool _TagINPUT::openUpload(const String& value) {
  // Any file left from an earlier size pass is closed and its image flag cleared first, so an
  // early return cannot leave the write pass with old state.
  m_upload.close();
  m_fImageFile = 0;
  if (value.isEmpty() || !m_pDoc || !m_pDoc->isTrusted()) return false;
  if (!m_upload.open(_BrowserConfig::m_szUserFolder, std::string(value.data(), static_cast<size_t>(value.length()))))
    return false;
  unsigned char head[8];
  // The image test needs eight leading bytes. A shorter file, or a failed read, keeps the flag at
  // 0 and is sent as plain text.
  if (m_upload.length() > 7 && m_upload.readAt(0, head, 8) == 8)
    m_fImageFile = _Image::isGif(head, 8) || _Image::isJPG(head, 8) || _Image::isPNG(head, 8) || _Image::isBMP(head, 8);
  return true;
}

namespace {

constexpr char kImageType[] = "Content-Type: image/gif, image/jpeg";
constexpr char kTextType[] = "Content-Type: text/plain";

// The file part up to its content: head, file name, and the content-type
// line when a file is sent.
std::string filePartHead(const String& name, const String& value, bool withFile, bool image) {
  std::string s = multipartPartHead(name);
  s += "; filename=\"";
  s += multipartQuoted(_BrowserConfig::m_szUserFolder, std::strlen(_BrowserConfig::m_szUserFolder));
  s += '/';
  if (withFile) s += multipartQuoted(value);
  s += "\"\r\n";
  if (withFile) {
    s += image ? kImageType : kTextType;
    s += "\r\n\r\n";
  }
  return s;
}

}  // namespace

size_t _TagINPUT::getMultipartDataSize(_TagBeh* pressed) {
  if (m_nType == kInputSubmit && pressed != this) return 0;
  const String value = getValue();
  if (m_nType != kInputFile) return multipartTextPartSize(submitText(getName()), submitText(value));
  const bool withFile = openUpload(value);
  // Remembered for the write pass as the most it may copy, even if the file grows in between.
  m_uploadLength = withFile ? m_upload.length() : 0;
  // The final 2 counts the closing CR LF. A 100-byte file therefore adds its head plus 102 bytes.
  return filePartHead(submitText(getName()), value, withFile, m_fImageFile != 0).size() + m_uploadLength + 2;
}

void _TagINPUT::addMultipartData(_Buffer* body, _TagBeh* pressed) {
  if (m_nType == kInputSubmit && pressed != this) return;
  const String value = getValue();
  if (m_nType != kInputFile) {
    addMultipartTextPart(body, submitText(getName()), submitText(value));
    return;
  }
  // The file is not opened again here: an open m_upload is the sign that the preceding size pass
  // accepted it.
  const bool withFile = m_upload.isOpen();
  addMultipartBytes(body, filePartHead(submitText(getName()), value, withFile, m_fImageFile != 0));
  if (withFile && body && body->m_pData) {
    // Straight into the reserved room, never more than the size pass counted.
    const size_t room = static_cast<size_t>(std::max(0, body->m_lCapacity - body->m_lSize));
    const size_t got = m_upload.readAt(0, body->m_pData + body->m_lSize, std::min(m_uploadLength, room));
    // The buffer grows by the bytes actually read, so a short read leaves no unfilled bytes inside
    // the body.
    body->setSize(body->m_lSize + static_cast<long>(got));
  }
  // Ends this submission's upload; the next one must begin with a new size pass to open the file
  // again.
  m_upload.close();
  addMultipartBytes(body, "\r\n");
}
