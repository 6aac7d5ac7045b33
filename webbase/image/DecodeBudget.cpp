/*
 * Keeps a per-thread chain of scopes through which a decoder's memory requests reach the innermost
 * budget; without a scope, or with a null budget, they are granted uncounted.
 */
#include "webbase/image/DecodeBudget.h"

namespace {

thread_local DecodeBudgetScope* t_scope = nullptr;

}  // namespace

DecodeBudgetScope::DecodeBudgetScope(DecodeBudget* budget) : m_pBudget(budget), m_pOuter(t_scope) { t_scope = this; }

DecodeBudgetScope::~DecodeBudgetScope() { t_scope = m_pOuter; }

bool decodeMayKeep(size_t bytes) {
  DecodeBudgetScope* scope = t_scope;
  if (!scope || !scope->m_pBudget) return true;
  if (!scope->m_pBudget->take(bytes)) {
    scope->m_fRefused = true;
    return false;
  }
  scope->m_nTaken += bytes;
  return true;
}
