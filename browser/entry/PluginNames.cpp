/*
 * Makes and frees the entries of the configured lists: a name entry keeps its own ended copy of
 * the text, and deleteConfigList empties a list from its head, also for a plug-in item's words.
 */
#include "browser/entry/PluginNames.h"

#include <cstring>

_BrNameString::_BrNameString(const char* text, long n) : m_pszName(new char[n + 1]) {
  memcpy(m_pszName, text, static_cast<size_t>(n));
  m_pszName[n] = '\0';
}

_BrNameString::~_BrNameString() { delete[] m_pszName; }

_PluginNameItem::~_PluginNameItem() {
  delete[] m_pszName;
  delete[] m_pszValue;
  deleteConfigList(m_plsWords);
}

void _PluginNameItem::addWord(const char* text, long n) {
  if (!m_plsWords) m_plsWords = new _ObList;
  m_plsWords->addTail(new _BrNameString(text, n));
}

void deleteConfigList(_ObList*& list) {
  if (!list) return;
  while (_Object* entry = list->removeHead()) delete entry;
  delete list;
  list = nullptr;
}
