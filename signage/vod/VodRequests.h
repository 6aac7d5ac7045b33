// The request headers and answer checks shared by the VOD menu's page and
// picture fetches.
#pragma once


#include "webbase/net/HTTPHeader.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/text/Buffer.h"
#include "webbase/url/URL.h"

// Fetched pages and pictures above this size fail their fetch.
constexpr long kVodBodyCap = 16L * 1024 * 1024;

// The User-Agent text the menu's requests send: the browser's.
const char* vodUserAgent();

// "Host: " with the URL's host, and ":port" when the port is not the
// scheme's default.
String vodHostLine(const _URL& url);

// Header slots of a page request (User-Agent, Host), of a picture request
// (also "Accept: image/gif, image/jpeg"), and of a redirected request
// (User-Agent, Referer, Host, and for pictures the wider Accept).
void vodPageHeaders(_HTTPReqHeader& headers, const _URL& url);
void vodPictureHeaders(_HTTPReqHeader& headers, const _URL& url);
void vodRedirectHeaders(_HTTPReqHeader& headers, const _URL& url, const String& referer, bool isImage);

// The whole body of an answer in one buffer, kept by the package; null when
// it is empty, above the cap or cannot be joined.
const _Buffer* vodBody(_HTTPPackage* package);
