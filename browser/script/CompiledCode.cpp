#include "browser/script/CompiledCode.h"

#include <iterator>

CompiledCode* CompiledCode::make() { return new CompiledCode; }

void CompiledCode::sourceMade() {
  ++m_live;
  m_sizes.insert(m_pending);
  m_held += m_pending;
  m_pending = 0;
  hold();
}

void CompiledCode::sourceGone() {
  if (m_live > 0) --m_live;
  // Which source went is not told: the smallest size goes, so what is
  // counted is never less than what the sources left hold.
  while (m_sizes.size() > m_live) {
    m_held -= *m_sizes.begin();
    m_sizes.erase(m_sizes.begin());
  }
  release();
}

void CompiledCode::release() {
  if (--m_refs == 0) delete this;
}
