// The peer's side of the channel-list and page benchmarks: libxml2 reads the
// same bytes, walks the tree and resolves every URL the box's readers
// resolve, against the document's own URL.
#pragma once
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <string>

namespace benchxml {

// The URL-valued attributes and element texts the readers resolve.
inline bool isURLAttribute(const xmlChar* name) {
  for (const char* n : {"src", "href", "baseurl", "hrefbase", "imgurl", "videourl"})
    if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(n)) == 0) return true;
  return false;
}
inline bool isURLText(const xmlChar* name) {
  for (const char* n : {"livevideo", "img", "video"})
    if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(n)) == 0) return true;
  return false;
}

inline void resolve(const xmlChar* value, const xmlChar* base) {
  xmlChar* uri = xmlBuildURI(value, base);
  benchmark::DoNotOptimize(uri);
  xmlFree(uri);
}

inline void walk(xmlNode* node, const xmlChar* base) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttr* a = node->properties; a; a = a->next) {
      if (!isURLAttribute(a->name)) continue;
      xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
      resolve(v, base);
      xmlFree(v);
    }
    if (isURLText(node->name)) {
      xmlChar* t = xmlNodeGetContent(node);
      resolve(t, base);
      xmlFree(t);
    }
    walk(node->children, base);
  }
}

// Parses `bytes` as the document at `url` and resolves its URLs.
inline void readAndResolve(const std::string& bytes, const char* url) {
  xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc) walk(xmlDocGetRootElement(doc), reinterpret_cast<const xmlChar*>(url));
  xmlFreeDoc(doc);
}

}  // namespace benchxml
