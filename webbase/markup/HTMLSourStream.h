// The HTML parser's tokenizer: the page text as a first chunk and, while the
// page is parsed, the text its scripts write as a second chunk that is read
// before the rest of the page.
#pragma once

#include <string>

#include "webbase/markup/HTMLSource.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"
#include "webbase/markup/TagInfor.h"

class _HTMLSourStream {
 public:
  _HTMLSourStream() = default;
  virtual ~_HTMLSourStream();
  _HTMLSourStream(const _HTMLSourStream&) = delete;
  _HTMLSourStream& operator=(const _HTMLSourStream&) = delete;

  // First call: the page. Later calls: text written by scripts, appended to
  // the second chunk when there is one. Appending costs the added bytes
  // only: they wait in a growing buffer until the next read hands them to
  // the second chunk, which keeps its unread rest in place.
  int add(const String& text);

  // Next token with m_strText and m_strAttr filled; 0 with id -2 once every
  // chunk is used up (the chunks are then gone).
  int getNextTag(_TagInfor* tag);

  // Raw scans over the chunks; out receives the raw content, 1 when the end
  // tag was found.
  int getScriptUntil(const char* endTag, long n, String& out);
  int getNextUntilSkipMask(const char* endTag, long n, String& out);

  // Bytes the stream has copied after add() received them (into its waiting
  // buffer and into the inserted chunk): linear in the text added, whatever
  // the pattern of adds and reads.
  size_t bytesCopied() const { return m_uBytesCopied; }

  // Chunks owned by the stream: never more than two.
  _ObList m_lsSource;

 private:
  int chunksInReadOrder(_HTMLSource* order[2]);
  // Hands the waiting inserted text to the second chunk.
  void takeInsertedText();
  void deleteChunks();
  static void takeAttributes(const _HTMLSource& src, _TagInfor* tag);
  // The end of every chunk: the stream is emptied and the end token set.
  int endOfStream(_TagInfor* tag, bool textSet);
  int rawScan(const char* endTag, long n, String& out, bool script);

  // Text added for the second chunk and not yet handed to it.
  std::string m_Inserted;
  size_t m_uBytesCopied = 0;
};
