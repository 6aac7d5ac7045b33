// The multipart/form-data pieces every field writes: the delimiter line, the
// disposition line with the field's name, the value or file part, and the
// closing delimiter. Names and file names carry CR, LF and '"' as "%0D",
// "%0A" and "%22", so no field can break out of its part.
#pragma once

#include <cstddef>
#include <string>

#include "webbase/text/Buffer.h"
#include "webbase/text/String.h"

// "-----------------------------7d134813f5c": 40 bytes.
extern const char kMultipartDelimiter[];
// Closing delimiter, CR LF, CR LF: 46 bytes.
constexpr size_t kMultipartClosingSize = 46;

// A name or file name as it goes between the double quotes.
std::string multipartQuoted(const char* text, size_t n);
std::string multipartQuoted(const String& text);

// Delimiter line and disposition line up to the name's closing quote.
std::string multipartPartHead(const String& name);
// A text part: head, CR LF, CR LF, the value unchanged, CR LF.
size_t multipartTextPartSize(const String& name, const String& value);
void addMultipartTextPart(_Buffer* body, const String& name, const String& value);
void addMultipartClosing(_Buffer* body);
// Appends n bytes; false when the body is missing or memory ran out.
bool addMultipartBytes(_Buffer* body, const std::string& bytes);
