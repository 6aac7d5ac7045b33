// One option of a SELECT: a plain record owned by its SELECT (OPTION tags
// never become elements of the page tree), and the reading of a SELECT's
// raw content into its options.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _TagSELECT;

class _TagOPTION : public _Object {
 public:
  _TagOPTION(long index, _TagSELECT* owner, const String& attributeText);

  // The shown text; an option without a value attribute submits it too.
  void setInitContent(const String& text);
  void parseAttribute(const String& text);

  long m_lIndex = 0;
  _TagSELECT* m_pSelect = nullptr;
  String m_strValue;
  String m_strContent;
  uint8_t m_fSelected = 0;
  uint8_t m_fHasValue = 0;
};

// Cleans an option text in place: blanks and line breaks trimmed at both
// ends, character references resolved (a named one also without its ';'),
// TAB a space, CR and LF dropped, every run of spaces one space.
void normalizeOptionText(String& text);

struct _OptionsRead {
  // Length in bytes of the longest cleaned option text.
  long maxText = 0;
  bool anySelected = false;
};

// Reads the options of a SELECT's raw content, in document order, into
// options (which then owns them). An option's text is its last text run
// that is not empty once cleaned, before the next OPTION tag or the end;
// text after an OPTION end tag belongs to no option. rightToLeft writes the
// texts backwards, as right-to-left text is drawn.
_OptionsRead readSelectOptions(const String& raw, bool rightToLeft, _TagSELECT* owner, _ObList& options);
