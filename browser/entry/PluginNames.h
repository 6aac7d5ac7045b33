// The entries of the browser's configured lists: a name (file extensions of
// the media player, words of a plug-in item), and a plug-in item with its
// name, value and words.
#pragma once

#include "webbase/text/ObList.h"

class _BrNameString : public _Object {
 public:
  // Takes a copy of the first n characters of text.
  _BrNameString(const char* text, long n);
  ~_BrNameString() override;
  _BrNameString(const _BrNameString&) = delete;
  _BrNameString& operator=(const _BrNameString&) = delete;

  char* m_pszName;
};

class _PluginNameItem : public _Object {
 public:
  _PluginNameItem() = default;
  ~_PluginNameItem() override;
  _PluginNameItem(const _PluginNameItem&) = delete;
  _PluginNameItem& operator=(const _PluginNameItem&) = delete;

  // Appends a word, making the list on the first.
  void addWord(const char* text, long n);

  char* m_pszName = nullptr;
  char* m_pszValue = nullptr;
  _ObList* m_plsWords = nullptr;
};

// Deletes every entry of a list (through its virtual destructor), then the
// list, and nulls the pointer.
void deleteConfigList(_ObList*& list);
