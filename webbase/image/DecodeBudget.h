// What the decodes of one picture may keep: the page that shows a picture
// lends its memory bound, and a decoder asks before it allocates what a
// frame keeps (its pixels, an animation's composition). Past the budget the
// picture is refused before anything is allocated for it.
#pragma once

#include <cstddef>

class DecodeBudget {
 public:
  virtual ~DecodeBudget() = default;
  // Takes bytes from the budget; false, with nothing taken, when they do
  // not fit. Called on decoding threads.
  virtual bool take(size_t bytes) = 0;
};

// The decodes on the calling thread ask budget while the scope lives (an
// inner scope stands in for an outer one until it ends).
class DecodeBudgetScope {
 public:
  explicit DecodeBudgetScope(DecodeBudget* budget);
  ~DecodeBudgetScope();
  DecodeBudgetScope(const DecodeBudgetScope&) = delete;
  DecodeBudgetScope& operator=(const DecodeBudgetScope&) = delete;

  // What the decodes in the scope took, and whether one was refused.
  size_t taken() const { return m_nTaken; }
  bool refused() const { return m_fRefused; }

 private:
  friend bool decodeMayKeep(size_t bytes);
  DecodeBudget* m_pBudget;
  DecodeBudgetScope* m_pOuter;
  size_t m_nTaken = 0;
  bool m_fRefused = false;
};

// For decoders: true when bytes may be kept for the picture being decoded
// (always outside a scope); they are then taken from the scope's budget.
bool decodeMayKeep(size_t bytes);
