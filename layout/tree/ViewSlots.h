// The count of child views of one top page (frames, inline frames and
// plug-in views): at most kMaxPageViews in all, none deeper than
// kMaxViewDepth documents, so a page that embeds itself cannot make views
// without end.
#pragma once

constexpr int kMaxPageViews = 64;
constexpr int kMaxViewDepth = 8;

class _ViewSlots {
 public:
  // A slot for a view made by a document at depth (the top page is 0, a
  // page inside one of its frames 1): false when the page holds its
  // kMaxPageViews views or the view would lie deeper than kMaxViewDepth.
  bool take(int depth) {
    if (depth >= kMaxViewDepth || m_nUsed >= kMaxPageViews) return false;
    ++m_nUsed;
    return true;
  }
  void giveBack() {
    if (m_nUsed > 0) --m_nUsed;
  }
  int used() const { return m_nUsed; }

 private:
  int m_nUsed = 0;
};

// The line printed for an element refused a view: "view limit reached, not
// shown: " and the tag name.
void reportViewLimit(const char* tagName);
