// One token of the markup tokenizers.
#pragma once

#include <cstdint>

#include "webbase/text/String.h"

// Token ids besides the ones a tag-name resolver gives.
enum {
  TAG_STREAM_END = -2,   // the stream's last chunk has just been used up
  TAG_UNKNOWN = -1,      // unknown or empty tag name, "<!" declarations
  TAG_COMMENT = 100,     // <!-- ... -->
  TAG_SERVER_BLOCK = 101,  // <% ... %>
  TAG_PI_BLOCK = 102,    // <? ... ?>
};

// Filled by the tokenizers, owned by the caller.
struct _TagInfor {
  int32_t m_nTagID = TAG_UNKNOWN;
  // Raw text between the previous token and this one (references unresolved).
  String m_strText;
  // Everything between the end of the tag name and the closing ">" (it starts
  // with the blank that ended the name).
  String m_strAttr;
  // 1 for '</name>'; written only for tags, never for comments and blocks.
  uint8_t m_fClose = 0;
};
