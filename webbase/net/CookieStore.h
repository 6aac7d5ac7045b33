// The cookie store: in memory only, filled from "Set-Cookie" values of HTTP
// responses and read for the "Cookie" line of every request. Emptied when
// the browser window goes away; nothing survives the program.
#pragma once

#include <ctime>

#include "toolkit/core/Mutex.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _Cookie {
 public:
  _Cookie() = default;
  ~_Cookie();
  _Cookie(const _Cookie&) = delete;
  _Cookie& operator=(const _Cookie&) = delete;

  String m_Path;
  String m_Pair;  // "name=value", sent back as it came
  _Cookie* m_pNext = nullptr;  // the next older cookie of the domain
  tm* m_pExpires = nullptr;    // null: lives until the store is cleared
};

class _CookieHost {
 public:
  _CookieHost() = default;
  ~_CookieHost();  // deletes its cookies
  _CookieHost(const _CookieHost&) = delete;
  _CookieHost& operator=(const _CookieHost&) = delete;

  String m_Domain;
  _Cookie* m_pFirst = nullptr;  // newest
  _CookieHost* m_pNext = nullptr;
};

// The newest domain first; guarded by mtxCookie.
extern _CookieHost* CookieTable;
extern _Mutex mtxCookie;

void setCookie(const _URL& url, String value);
// The pairs that apply to the URL joined by "; ", or the empty text.
String getCookie(const _URL& url);
void clearCookie();

// Called with the lock held. 1 stored or replaced, 0 already stored as is.
int addCookieToTable(String& domain, String& path, String& pair, String& expires);
void CheckCookie();
// Reads an "expires" date (UTC); returns the seconds value read.
int convertTime(char* text, int length, tm* time);
// 1 when the expiry lies before now.
int diff_tm(tm now, tm expiry);
// Case-insensitive prefix / suffix tests (the byte after one of 0x80 or more
// is compared exactly). A text without storage gives 0.
int isPrefix(String a, String b);
int isPostfix(String a, String b);
