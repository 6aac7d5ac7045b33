// A job that reads one local file whole, always in the caller's thread, and
// hands it over in a reference-counted package.
#pragma once

#include <atomic>
#include <cstdint>

#include "webbase/net/Loader.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

struct _FilePackage {
  std::atomic<int32_t> m_lCount{1};
  int32_t m_nStatus = 1;  // 0 loaded, 1 failed
  int32_t m_lSize = 0;    // bytes in m_pData, the added NUL included
  String m_URL;
  char* m_pData = nullptr;  // the file's bytes and a NUL (array)
  int32_t m_lJobId = 0;

  void addRef() { m_lCount.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one frees the data and the package.
  void deRef();
};

typedef void (*FileJobCallBack)(void* user, _FilePackage* package);

class _FileJob : public _Job {
 public:
  _FileJob(long id, _URL& url, FileJobCallBack callback, void* user);
  ~_FileJob() override = default;

  int job() override;
  int stop() override { return 1; }
  // The file's bytes followed by a NUL (size = length + 1), or null with
  // size 0 when it cannot be read, is empty or is no regular file (a FIFO,
  // a device, a folder); why, when given, then receives the reason.
  static char* load(const char* path, unsigned long& size, const char** why = nullptr);
  // The size of the local file a FILE address names; -1 when it cannot be had.
  static long size(const _URL& url);

  _URL m_URL;
  FileJobCallBack m_pfnCallback;
  void* m_pUser;
};
