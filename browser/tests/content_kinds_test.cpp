// How page results are sorted: Content-Type ids, what the headers let pass,
// file kinds by extension, the HTML tag test and the ready message of each
// answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/load/ContentKinds.h"
#include "webbase/text/String.h"

namespace {

const std::string kGif = "GIF89a\x01\x00\x01\x00";
const std::string kPng = "\x89PNG\r\n\x1a\n";

TEST(ContentKinds, ContentTypeIds) {
  struct Row {
    const char* value;
    int id;
  } rows[] = {
      {"TEXT/HTML; charset=big5", 11}, {"text/htmlx", 11},        {"text/html", 11},
      {"text/plain", 10},              {"text/xml", 12},          {"image/gif", 0},
      {"video/x-ms-asf", 21},          {"video/mp2t", 20},        {"audio/mpeg", 30},
      {"application/rss+xml", 41},     {"application/xml", 41},   {"application/x-mplayer2", 42},
      {"application/octet-stream", 40}, {"", -1},                  {"foo/bar", -1},
      {"text", -1},
  };
  for (const Row& r : rows) EXPECT_EQ(contentTypeId(r.value, std::strlen(r.value)), r.id) << r.value;
  EXPECT_EQ(contentTypeId(nullptr, 0), -1);
}

TEST(ContentKinds, WhatPassesTheHeaders) {
  for (int id : {-1, 0, 10, 11, 12, 21, 41}) EXPECT_TRUE(contentTypeAccepted(id)) << id;
  for (int id : {20, 30, 40, 42}) EXPECT_FALSE(contentTypeAccepted(id)) << id;
  // Other video and audio go to the full-screen player; an unknown
  // application type is only refused.
  for (int id : {20, 30, 42}) EXPECT_TRUE(contentTypePlayed(id)) << id;
  for (int id : {-1, 0, 10, 11, 21, 40, 41}) EXPECT_FALSE(contentTypePlayed(id)) << id;
}

TEST(ContentKinds, FileKindsByExtension) {
  struct Row {
    const char* path;
    int kind;
  } rows[] = {
      {"/a/INDEX.HTM", 1}, {"/x.html", 1},  {"/x.shtml", 1},     {"/x.shtm", 1},  {"/x.asp", 1},
      {"/x.jsp", 1},       {"/p.gif", 2},   {"/p.JPG", 2},       {"/p.png", 2},   {"/p.bmp", 2},
      {"/t.txt", 3},       {"/photo.jpeg", 4}, {"/noext", -1},  {"/dir.d/noext", -1},
  };
  for (const Row& r : rows) EXPECT_EQ(brGetFileType(r.path), r.kind) << r.path;
  EXPECT_EQ(brGetFileType(nullptr), -1);
}

TEST(ContentKinds, HtmlTagNeedsAByteBehindIt) {
  struct Row {
    const char* bytes;
    int found;
  } rows[] = {
      {"<html>\n", 1}, {"<HtMl>x", 1}, {"<html>", 0}, {"<<html>x", 1}, {"<htm l>x", 0},
      {"<b>x</b>", 0}, {"", 0},        {"x<html>y", 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(hasHtmlTag(reinterpret_cast<const unsigned char*>(r.bytes), std::strlen(r.bytes)), r.found) << r.bytes;
}

TEST(ContentKinds, ReadyMessageOfEachAnswer) {
  const std::string markup = "<b>x</b>";
  const std::string page = "<html>\n<body>x</body>";
  struct Row {
    int id;
    const std::string* body;
    long message;
  } rows[] = {
      {11, &page, BROWSER_HTMLDOC_NOTIFY},
      // No sniffing for HTML answers.
      {11, &kGif, BROWSER_HTMLDOC_NOTIFY},
      {0, &markup, BROWSER_IMAGEDOC_NOTIFY},
      {10, &kGif, BROWSER_IMAGEDOC_NOTIFY},
      {10, &markup, BROWSER_TEXTDOC_NOTIFY},
      {12, &markup, BROWSER_XMLDOC_NOTIFY},
      {41, &kPng, BROWSER_IMAGEDOC_NOTIFY},
      {41, &markup, BROWSER_XMLDOC_NOTIFY},
      {21, &markup, BROWSER_ASXDOC_NOTIFY},
      // Without Content-Type: a picture, an HTML page by its tag, else none.
      {-1, &kPng, BROWSER_IMAGEDOC_NOTIFY},
      {-1, &page, BROWSER_HTMLDOC_NOTIFY},
      {-1, &markup, 0},
      {40, &markup, 0},
  };
  for (const Row& r : rows) {
    const auto* data = reinterpret_cast<const unsigned char*>(r.body->data());
    EXPECT_EQ(readyMessageFor(r.id, data, r.body->size()), r.message) << r.id << " " << *r.body;
  }
  EXPECT_EQ(readyMessageFor(-1, nullptr, 0), 0);
  EXPECT_EQ(readyMessageFor(10, nullptr, 0), BROWSER_TEXTDOC_NOTIFY);
}

TEST(ContentKinds, ReadyMessageOfAFile) {
  const auto* gif = reinterpret_cast<const unsigned char*>(kGif.data());
  const auto* text = reinterpret_cast<const unsigned char*>("hello");
  EXPECT_EQ(readyMessageForFile(1, text, 5), BROWSER_HTMLDOC_NOTIFY);
  EXPECT_EQ(readyMessageForFile(2, text, 5), BROWSER_IMAGEDOC_NOTIFY);
  EXPECT_EQ(readyMessageForFile(3, text, 5), BROWSER_TEXTDOC_NOTIFY);
  // photo.jpeg and a name without extension: shown when they hold a picture.
  EXPECT_EQ(readyMessageForFile(4, gif, kGif.size()), BROWSER_IMAGEDOC_NOTIFY);
  EXPECT_EQ(readyMessageForFile(-1, gif, kGif.size()), BROWSER_IMAGEDOC_NOTIFY);
  EXPECT_EQ(readyMessageForFile(4, text, 5), 0);
  EXPECT_EQ(readyMessageForFile(-1, nullptr, 0), 0);
}

// A playlist or a feed read from a file is shown as over HTTP, where its
// content type names it.
TEST(ContentKinds, ReadyMessageOfAFileName) {
  const struct {
    const char* path;
    long message;
  } rows[] = {
      {"file:///setup/media_demo.asx", BROWSER_ASXDOC_NOTIFY}, {"file:///a/B.ASX", BROWSER_ASXDOC_NOTIFY},
      {"file:///setup/media_demo.xml", BROWSER_XMLDOC_NOTIFY}, {"/news.RSS", BROWSER_XMLDOC_NOTIFY},
      {"file:///a/clip.ts", 0},   {"file:///a/notes", 0},   {"file:///a.xml/b", 0},
      {"file:///a/b.xmlx", 0},    {nullptr, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(readyMessageForFileName(r.path), r.message) << (r.path ? r.path : "null");
}

TEST(ContentKinds, ContentLengthAndTheCap) {
  struct Row {
    const char* value;
    long length;
  } rows[] = {{"", 0}, {"2097152", 2097152}, {"2097153", 2097153}, {"12a", -1}, {" 5", -1}, {"-5", -1}};
  for (const Row& r : rows) EXPECT_EQ(contentLengthOf(String(r.value)), r.length) << r.value;
  // A huge value stays above the cap without overflowing.
  EXPECT_GT(contentLengthOf(String("99999999999999999999999999")), kLoadSizeCap);
  EXPECT_EQ(kLoadSizeCap, 2097152);
}

}  // namespace
