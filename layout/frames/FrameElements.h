// FRAMESET and FRAME: records of a frameset page that the document reads to
// divide its view into frames. They are no element behaviours: the tree
// builder keeps them in the node's slot (_Tag::getFrameBeh), and nothing
// lays them out, draws or focuses them.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _Tag;
class _HTMLDocument;

// A FILE or "flash_env:" source of a frame or inline frame in an untrusted
// document loads nothing: prints "refused on an untrusted page: " and the
// URL, true.
bool refusedFrameSource(const _HTMLDocument* doc, const String& url);

class _TagFrameBeh : public _Object {
 public:
  explicit _TagFrameBeh(_Tag* tag) : m_pTag(tag) {}
  ~_TagFrameBeh() override = default;

  _Tag* m_pTag;  // not owned: the node owns the record
};

// Size entries of the rows and cols lists.
constexpr int32_t kFrameSizeEmpty = -9999;
// A relative weight w is kFrameWeightBase - w (a bare "*" is -1001).
constexpr int32_t kFrameWeightBase = -1000;
constexpr int kFrameSizeSlots = 10;

class _TagFrameSet : public _TagFrameBeh {
 public:
  explicit _TagFrameSet(_Tag* tag);

  void parseAttribute();
  // One rows (true) or cols (false) value into its list, normalised: 0 and
  // above pixels, -1 to -999 percentages, -1000 and below weights, -9999
  // no value.
  void parseROWCOL(bool rows, const String& value);

  int32_t getBorderValue() const { return m_lBorder; }
  int32_t getFrameSpacing() const { return m_lFrameSpacing; }
  uint32_t getBorderColor() const { return m_dwBorderColor; }
  uint8_t isBorder() const { return m_fBorder; }

  int32_t m_lRowSizes[kFrameSizeSlots];
  int32_t m_lColSizes[kFrameSizeSlots];
  int32_t m_nRowCount = 1;
  int32_t m_nColCount = 1;
  int32_t m_lBorder = 0;
  int32_t m_lFrameSpacing = 0;
  uint8_t m_fBorder = 0;
  uint32_t m_dwBorderColor;
};

class _TagFrame : public _TagFrameBeh {
 public:
  explicit _TagFrame(_Tag* tag);

  void parseAttribute();

  String getSRC() const { return m_strSrc; }
  String getName() const { return m_strName; }
  String getTarget() const { return m_strTarget; }
  uint8_t isFrameBorder() const { return m_fFrameBorder; }
  uint8_t isScrolling() const { return m_fScrolling; }
  uint8_t isNoResize() const { return m_fNoResize; }
  uint32_t getBorderColor() const { return m_dwBorderColor; }
  int32_t getMarginWidth() const { return m_lMarginWidth; }
  int32_t getMarginHeight() const { return m_lMarginHeight; }

  String m_strSrc;
  String m_strName;
  String m_strTarget;
  uint8_t m_fFrameBorder = 0;
  uint8_t m_fScrolling = 0;
  uint8_t m_fNoResize = 0;
  uint32_t m_dwBorderColor;
  int32_t m_lMarginWidth = 0;
  int32_t m_lMarginHeight = 0;
};
