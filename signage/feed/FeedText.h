// How feed texts become page text. The feed is outside input: plain texts
// are escaped, and CDATA markup keeps only tags that cannot embed content,
// redirect or change the page's base.
#pragma once

#include <string>

// "<", ">", '"' escaped, and a "&" that starts no character reference
// ("&name;", "&#digits;", "&#xhex;"); references are left to the page's
// parser.
void appendEscapedKeepingReferences(std::string& out, const char* text, long n);
// Every "<", ">", '"' and "&" escaped: the text shows as it stands.
void appendEscapedWhole(std::string& out, const char* text, long n);
// The markup as it stands without the tags (start and end) of OBJECT, EMBED,
// IFRAME, APPLET, FRAMESET, FRAME, META, LINK and BASE. A tag that never
// closes ends the text.
void appendWithoutEmbeddingTags(std::string& out, const char* text, long n);
// The text with each "&apos;" (XML's, which HTML 4 pages do not know) as
// "&#39;", so that the page reads the feed's apostrophes as XML does.
std::string withHtmlApostrophes(const char* text, long n);
// The first "<![CDATA[ ... ]]>" section of the text: its marker's index and
// its content [from, to); false when there is none. A section without its
// "]]>" runs to the text's end.
bool cdataSection(const char* text, long n, long& marker, long& from, long& to);
// True when text[0, n) is all blanks.
bool allBlank(const char* text, long n);
