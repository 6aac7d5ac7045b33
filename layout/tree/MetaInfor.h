// The document's record of what its head and its server said about it: the
// character set and the refresh instruction, with the readers of a
// Content-Type value and a refresh value.
#pragma once

#include <memory>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

// A refresh instruction: the delay in seconds (-1: none valid) and the
// target as written (empty: the page itself).
struct _RefreshInfor {
  long m_lSeconds = 0;
  String m_strURL;
};

class _MetaInfor : public _Object {
 public:
  _MetaInfor() = default;
  ~_MetaInfor() override = default;
  _MetaInfor(const _MetaInfor&) = delete;
  _MetaInfor& operator=(const _MetaInfor&) = delete;

  // "type; name=value": the charset of value (0 for a name it does not
  // know); nothing changes without the ";" or the "=".
  void parseContentType(const String& value);
  // "seconds; url=target" into the refresh record, made on first use.
  void parseRefresh(const String& value);

  std::unique_ptr<_RefreshInfor> m_pRefresh;
  long m_nCharset = 0;  // eumCharsetType; 0 while none is known
  std::unique_ptr<String> m_pKeepConnecting;
};
