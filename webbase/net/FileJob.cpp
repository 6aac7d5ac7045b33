#include "webbase/net/FileJob.h"

#include <new>
#include <string>

#include "toolkit/draw/File.h"

void _FilePackage::deRef() {
  if (m_lCount.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
  delete[] m_pData;
  delete this;
}

_FileJob::_FileJob(long id, _URL& url, FileJobCallBack callback, void* user)
    : m_pfnCallback(callback), m_pUser(user) {
  m_lID = static_cast<int32_t>(id);
  m_URL.copy(url);
  m_nRunMode = 1;
  m_nState = 3;
}

char* _FileJob::load(const char* path, unsigned long& size) {
  size = 0;
  _File* file = zelFile_Create(path, 1);
  if (!file) return nullptr;
  const long length = zelFile_Length(file);
  char* data = nullptr;
  // Lengths the 32-bit reads and sizes cannot carry are refused.
  if (length > 0 && length < 0x7fffffffL) {
    data = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (data && zelFile_Read(file, data, static_cast<int>(length)) < length) {
      delete[] data;
      data = nullptr;
    }
  }
  zelFile_Close(file);
  if (!data) return nullptr;
  data[length] = '\0';
  size = static_cast<unsigned long>(length) + 1;
  return data;
}

int _FileJob::job() {
  _FILESchemePart* part = m_URL.getFILEPart();
  if (!part || m_URL.getType() != URL_TYPE_FILE) return 0;
  // The job's copy of the address carries its blanks as "%20": the file is
  // found by the decoded path, which the file layer places under the box
  // root with its "." and ".." folded, so no escape climbs out of it.
  std::string path;
  const bool named = part->getFileSystemPath(path);
  auto* package = new _FilePackage();
  package->m_lJobId = m_lID;
  package->m_URL = part->getCompleteURL();
  unsigned long size = 0;
  package->m_pData = named ? load(path.c_str(), size) : nullptr;
  package->m_lSize = static_cast<int32_t>(size);
  package->m_nStatus = package->m_pData ? 0 : 1;
  if (m_pfnCallback) m_pfnCallback(m_pUser, package);
  const int loaded = package->m_pData ? 1 : 0;
  package->deRef();
  return loaded;
}
