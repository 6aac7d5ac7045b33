// Header lines between the requesters and the HTTP client: the request lines
// a caller wants sent, in numbered slots written in slot order, and the list
// of lines received with a response.
#pragma once

#include "webbase/text/String.h"

// Request header lines, one whole line (no line end) per slot. The owner
// sets the slots to null and deletes the texts it made.
struct _HTTPReqHeader {
  static constexpr int kSlots = 16;
  // Slots the box fills.
  static constexpr int kReferer = 5;
  static constexpr int kUserAgent = 6;
  static constexpr int kAccept = 7;
  static constexpr int kHost = 8;
  static constexpr int kCookie = 9;
  static constexpr int kContentLength = 12;
  static constexpr int kContentType = 13;

  // Replaces every slot by an independent copy of other's (or null).
  _HTTPReqHeader& operator=(const _HTTPReqHeader& other);
  // Every non-empty slot in slot order, each followed by "\r\n".
  String getFullHeader() const;
  // Puts a new text into a slot, deleting the old one.
  void setSlot(int slot, const String& line);
  // Deletes every slot text.
  void clear();

  String* m_pSlot[kSlots] = {};
};

// One received header line; `next` is the line received before it.
struct tagStructOfHeader {
  String name;
  String value;
  tagStructOfHeader* next = nullptr;
};

class _HTTPResponseHeader {
 public:
  _HTTPResponseHeader() = default;
  ~_HTTPResponseHeader();
  _HTTPResponseHeader(const _HTTPResponseHeader&) = delete;
  _HTTPResponseHeader& operator=(const _HTTPResponseHeader&) = delete;

  // Takes ownership; the line becomes the newest.
  void insHeader(tagStructOfHeader* line);
  // The values of every line of that name (case ignored), newest first,
  // joined by ", "; empty when none.
  String getAnyHeader(String name) const;
  // The "Location" value with percent escapes decoded before its "?".
  String getLocationHeader() const;
  void removeAll();

  tagStructOfHeader* m_pFirst = nullptr;
};

// Value of one hexadecimal digit, -1 for any other character.
int hex_value(int c);
