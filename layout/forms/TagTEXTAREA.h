// TEXTAREA: a form field shown as a multi-line text field with a scroll bar;
// its initial text is the element's raw content, its value what the control
// holds.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/forms/TagFIELDBOX.h"

class _TagTEXTAREA : public _TagFIELDBOX {
 public:
  _TagTEXTAREA(_Tag* tag, _HTMLDocument* doc);
  ~_TagTEXTAREA() override;

  String getValue() override;
  void reset() override;
  size_t getMultipartDataSize(_TagBeh* pressed) override;
  void addMultipartData(_Buffer* body, _TagBeh* pressed) override;

  void parseAttribute();
  void setFocus(bool focus);

  enum : uint8_t { kWrapSoft = 0, kWrapHard = 1, kWrapOff = 2 };

  std::unique_ptr<char[]> m_pszInitText;  // null when the content is empty
  long m_lCols = 30;
  long m_lRows = 10;
  uint8_t m_nWrap = kWrapSoft;

 private:
};
