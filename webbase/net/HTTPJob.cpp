/*
 * Runs one GET or POST with a client that init() makes and final() or the destructor deletes. The
 * client pointer and the stop flag are atomic because stop() may come from another thread.
 */
#include "webbase/net/HTTPJob.h"

#include <new>
#include <utility>

_HTTPJob::_HTTPJob(long id, long kind, const _URL& url, _HTTPReqHeader* headers, _Buffer* body,
                   HTTPJobCallBack callback, void* user)
    : _HTTPJob(id, kind, _URL(url), headers, body, callback, user) {}

_HTTPJob::_HTTPJob(long id, long kind, _URL&& url, _HTTPReqHeader* headers, _Buffer* body,
                   HTTPJobCallBack callback, void* user)
    : m_nKind(static_cast<int32_t>(kind)), m_pfnCallback(callback), m_pUser(user) {
  m_lID = static_cast<int32_t>(id);
  m_nState = 1;
  m_nRunMode = 0;
  m_URL.take(std::move(url));
  if (headers) m_Headers = *headers;
  if (body) m_Body = *body;
}

_HTTPJob::~_HTTPJob() {
  delete m_pClient.exchange(nullptr);
  m_Headers.clear();
}

int _HTTPJob::init() {
  delete m_pClient.exchange(nullptr);
  m_pClient = new (std::nothrow) _HTTPClient();
  // A stop that came before the client existed still reaches its socket.
  if (m_fStop.load() && m_pClient.load()) m_pClient.load()->m_Socket.m_fStop = 1;
  return 1;
}

int _HTTPJob::job() {
  _HTTPClient* client = m_pClient.load();
  if (m_nState != 1 || m_fStop.load() || !client) return 0;
  if (m_nKind != kGet && m_nKind != kPost) return 0;
  return client->connect(m_nKind == kGet ? "GET" : "POST", m_lID, m_URL, m_Headers, m_Body,
                         m_pfnCallback, m_pUser);
}

int _HTTPJob::final() {
  // For a job on the run queue, the loader holds that queue's lock both here and when calling
  // stop(), so stop() cannot meet a client being deleted.
  delete m_pClient.exchange(nullptr);
  return 1;
}

int _HTTPJob::stop() {
  // The flag is set before the client is read, while init() stores the client before reading the
  // flag, so at least one side passes the stop on.
  m_fStop = 1;
  if (_HTTPClient* client = m_pClient.load()) client->m_Socket.m_fStop = 1;
  return 1;
}
