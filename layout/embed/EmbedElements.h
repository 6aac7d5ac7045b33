// The page's embedded content: EMBED, OBJECT (with its PARAMs) and VIDEO
// reserve a block box and, once the page is laid out, hand it to a plug-in
// view that they keep at the box's place and size; APPLET draws a framed
// notice in its box; BGSOUND only records its attributes (nothing plays it).
#pragma once

#include <cstdint>

#include "layout/flow/TagBlockBeh.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HtmlView;
class _PlugView;

// The box host of a plug-in view: where the view was last placed, the view
// itself (owned) and the document's view slot it holds.
class _TagPlugBeh : public _TagBlockBeh {
 public:
  _TagPlugBeh(_Tag* tag, _HTMLDocument* doc) : _TagBlockBeh(tag, doc) {}
  ~_TagPlugBeh() override;

  // Places the view at the box plus the page offset; nothing when that is
  // where it stands.
  void moveCtrl(long dx, long dy);

  long m_lCtrlX = -100;
  long m_lCtrlY = -100;
  _PlugView* m_pPlugView = nullptr;

 protected:
  // A view of the kind from the browser, after a slot of the document:
  // false (nothing made) when the slot or the view is refused.
  bool makeView(int kind, const char* tagName);
  // setAttribute, then the view's window at the box's size from the last
  // recorded place.
  void openView(void* window, _HtmlView* view);
  // The document's transaction is still the browser's current one.
  bool loadsNow() const;
  // The view follows the laid-out box size.
  void updateViewSize();

 private:
  uint8_t m_fHasSlot = 0;
};

class _TagEMBED : public _TagPlugBeh {
 public:
  _TagEMBED(_Tag* tag, _HTMLDocument* doc);
  ~_TagEMBED() override = default;

  void parseAttribute();
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  void createObject(void* window, _HtmlView* view);
  void setfocus();

  String m_strSrc;
  String m_strType;
  int32_t m_nMediaType = 0;
  uint8_t m_fHidden = 0;
};

// One PARAM of an OBJECT, read from the PARAM tag's attribute text.
class _TagPARAM : public _Object {
 public:
  explicit _TagPARAM(const String& attributeText);
  ~_TagPARAM() override = default;

  String m_strName;
  String m_strValue;
};

// OBJECT kinds of m_nMediaType besides kPluginMediaPlayer.
constexpr int kObjectMediaPlayer64 = 10;

class _TagOBJECT : public _TagPlugBeh {
 public:
  _TagOBJECT(_Tag* tag, _HTMLDocument* doc);
  ~_TagOBJECT() override;

  void parseAttribute();
  // The PARAM start tags of the raw content, in order, into m_paramList.
  void parseParams(const String& content);
  void layout(_LayoutStatus* s) override;
  void createObject(void* window, _HtmlView* view);

  int32_t m_nMediaType = 0;
  _ObList m_paramList;  // of _TagPARAM, owned
  String m_strClassID;
};

class _TagVIDEO : public _TagPlugBeh {
 public:
  _TagVIDEO(_Tag* tag, _HTMLDocument* doc);
  ~_TagVIDEO() override = default;

  void parseAttribute();
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  void layout(_LayoutStatus* s) override;
  void createObject(void* window, _HtmlView* view);

  String m_strSrc;
  String m_strPoster;
  int32_t m_fControls = 0;
};

class _TagAPPLET : public _TagBlockBeh {
 public:
  _TagAPPLET(_Tag* tag, _HTMLDocument* doc) : _TagBlockBeh(tag, doc) {}
  ~_TagAPPLET() override = default;

  void draw(_DrawInfor* info) override;
};

class _TagBgSound : public _TagBeh {
 public:
  _TagBgSound(_Tag* tag, _HTMLDocument* doc);
  ~_TagBgSound() override = default;

  void parseAttribute();

  String m_strSrc;
  long m_lLoop = 1;  // -1: endless
};
