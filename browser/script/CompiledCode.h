// What the engine keeps of the code a page's scripts compiled: each compile
// (a script of the page, an event handler or timer text, eval, new
// Function) makes a source the engine keeps, with its text and code, while
// any function of it lives. None of it is in the engine's count of the
// page's zone, and the engine tells neither the size a source keeps nor
// which source goes. It tells which page a source belongs to, as it makes
// it and as it lets it go (each source carries its page's record, and the
// sources a script compiles carry the record of that script's source), and
// the size of the text of each compile is known as it is asked for. So
// the record holds the sizes of the page's compiles and, of those, counts
// as many of the largest as the page still has sources: never less than
// what the sources it keeps hold.
#pragma once

#include <cstddef>
#include <memory>
#include <set>

class CompiledCode {
 public:
  // A new record, held by its document (release() lets it go).
  static CompiledCode* make();

  // The text of the compile that comes next, in bytes: its source counts
  // this size from when it is made.
  void compiling(size_t bytes) { m_pending = bytes; }
  // The engine made a source of the page, or let one go.
  void sourceMade();
  void sourceGone();
  // Bytes of text the page's sources keep, at most what its largest
  // compiles had.
  size_t held() const { return m_held; }

  void hold() { ++m_refs; }
  void release();

 private:
  CompiledCode() = default;

  std::multiset<size_t> m_sizes;  // the largest compiles, one per source
  size_t m_live = 0;              // sources of the page the engine keeps
  size_t m_held = 0;              // the sum of m_sizes
  size_t m_pending = 0;
  size_t m_refs = 1;
};

struct CompiledCodeRelease {
  void operator()(CompiledCode* code) const { code->release(); }
};
// A document's hold on its record.
using CompiledCodeRef = std::unique_ptr<CompiledCode, CompiledCodeRelease>;
