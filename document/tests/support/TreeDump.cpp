/*
 * Turns a built tree into text that a test can compare as one string. dumpTree walks the nodes
 * with a stack of its own and has nodeLine write each one, indented by its depth. It calls itself
 * only for a table's caption, which it reaches through the table's behaviour.
 */
#include "document/tests/support/TreeDump.h"

#include <string>
#include <vector>

#include "layout/font/HTMLFont.h"
#include "layout/table/TableElements.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

namespace {

std::string nodeLine(const _Tag* n) {
  const _TagBeh* beh = n->getBeh();
  std::string line;
  if (n->m_nID != kNeutralTag) {
    line = tagID2Name(n->m_nID);
    if (!beh) line += "!";
  } else if (!beh) {
    line = "bare";
  } else if (beh->m_nCloseID) {
    line = std::string("/") + tagID2Name(beh->m_nCloseID);
  } else {
    line = !n->m_pPrev && n->m_pParent && n->m_pParent->m_nID != kNeutralTag ? "ph" : "-";
  }
  if (n->m_fBreak) line += "^";
  if (beh && (beh->m_font.m_nFlags & kFontBold)) line += " +b";
  if (!n->m_text.isEmpty()) line += " '" + std::string(n->m_text.data(), static_cast<size_t>(n->m_text.length())) + "'";
  return line;
}

}  // namespace

std::string dumpTree(const _Tag* first, int depth) {
  std::string out;
  // Depth-first without recursion: (node, depth) pairs still to print.
  std::vector<std::pair<const _Tag*, int>> pending;
  if (first) pending.emplace_back(first, depth);
  while (!pending.empty()) {
    auto [n, d] = pending.back();
    pending.pop_back();
    out += std::string(static_cast<size_t>(d) * 2, ' ') + nodeLine(n) + "\n";
    // The sibling goes on the stack first, so the child is popped first and the whole subtree is
    // printed before the sibling.
    if (n->m_pNext) pending.emplace_back(n->m_pNext, d);
    if (n->m_pChild) pending.emplace_back(n->m_pChild, d + 1);
    // Null for a node without behaviour as well, so such a node simply counts as no table.
    const auto* table = dynamic_cast<const _TagTABLE*>(n->getBeh());
    if (table && table->caption()) {
      out += std::string(static_cast<size_t>(d + 1) * 2, ' ') + "caption:\n";
      out += dumpTree(table->caption(), d + 2);
    }
  }
  return out;
}
