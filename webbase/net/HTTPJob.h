// The loader job of one HTTP GET or POST. The client is made in init(), the
// whole exchange runs inside job(), and stop() ends it from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "webbase/text/Buffer.h"
#include "webbase/net/HTTPClient.h"
#include "webbase/net/HTTPHeader.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"
#include "webbase/url/URL.h"

class _HTTPJob : public _Job {
 public:
  enum Kind : int32_t { kGet = 0, kPost = 1 };

  // Copies the URL, the header slots and the body; the caller keeps its own.
  _HTTPJob(long id, long kind, const _URL& url, _HTTPReqHeader* headers, _Buffer* body,
           HTTPJobCallBack callback, void* user);
  // The same, taking the URL (_URL::take).
  _HTTPJob(long id, long kind, _URL&& url, _HTTPReqHeader* headers, _Buffer* body,
           HTTPJobCallBack callback, void* user);
  ~_HTTPJob() override;

  int init() override;
  int job() override;
  int final() override;
  int stop() override;

  int32_t m_nKind;
  _URL m_URL;
  _HTTPReqHeader m_Headers;
  _Buffer m_Body;
  HTTPJobCallBack m_pfnCallback;
  void* m_pUser;
  // Written by stop() on another thread while job() runs.
  std::atomic<_HTTPClient*> m_pClient{nullptr};
  std::atomic<uint8_t> m_fStop{0};
};
