// Tables for layout tests, built with the tree builder as the parser nests
// them, on a page with the "5-table" cell font (level 3: 5 wide, 16 high).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "layout/table/TableElements.h"
#include "layout/table/TableGrid.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

class TableTest : public testing::Test, public PageTest {
 protected:
  TableTest() : PageTest(true) {}
  _TagTABLE* table(const char* attr = "") { return static_cast<_TagTABLE*>(build.openContainer(TAG_TABLE, attr)); }
  _TagTR* row(const char* attr = "") { return static_cast<_TagTR*>(build.row(attr)); }
  _TagTD* td(const char* attr = "", const std::string& text = "") {
    return static_cast<_TagTD*>(build.cell(TAG_TD, attr, text.c_str()));
  }
  _TagTD* th(const char* attr = "", const std::string& text = "") {
    return static_cast<_TagTD*>(build.cell(TAG_TH, attr, text.c_str()));
  }
  void endTable(const char* after = "") { build.close(TAG_TABLE, after); }
  // A word of n letters: 5n wide in the page font.
  static std::string word(int n, char c = 'w') { return std::string(static_cast<size_t>(n), c); }
  static const _InfoCol& col(const _TagTABLE* t, size_t i) { return t->m_pInfo->m_cols.at(i); }
  static long rowHeight(const _TagTABLE* t, size_t i) { return t->m_pInfo->m_rows.at(i).m_lRowHeight; }
};
