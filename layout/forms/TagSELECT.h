// SELECT: a form field whose options come from its raw content, shown in a
// combo box (one row, single choice) or a list box; it submits the values
// of its selected options.
#pragma once

#include <cstdint>
#include <vector>

#include "layout/forms/TagFIELDBOX.h"
#include "layout/forms/TagOPTION.h"

class _TagSELECT : public _TagFIELDBOX {
 public:
  _TagSELECT(_Tag* tag, _HTMLDocument* doc);
  ~_TagSELECT() override;

  void reset() override;
  String getSubmitString(_TagFORM* form, _TagBeh* pressed) override;
  size_t getMultipartDataSize(_TagBeh* pressed) override;
  void addMultipartData(_Buffer* body, _TagBeh* pressed) override;

  void parseAttribute();
  void parseOptions(const String& text);
  void addOptionsToCtrl();
  // Gives the control the input focus when focus is true.
  void setFocus(bool focus);
  // The combo box shows one row and allows one choice; else a list box.
  bool isComboBox() const { return !m_fMultiple && m_lSize == 1; }
  // The values of the selected options that are not empty, in list order;
  // empty without options, control or name.
  std::vector<String> selectedValues() const;

  String m_strOnChange;
  String m_strOnClick;
  String m_strValue;
  int m_nChangeSkip = 0;
  _ObList m_optionList;
  long m_lSize = 1;
  uint8_t m_fMultiple = 0;
  long m_lMaxText = 0;

 private:
  // Sets the combo box's selection; a selection that moves the combo box
  // raises one change notification, which the skip count absorbs.
  void selectInCombo(long index);
};
