/*
 * Walks a rule chain for the rule that fits an element, merges it into the element's own record
 * and turns such a record into font state and a word gap. The merges create the element's record
 * on first need. Since merging fills only unset fields, the order of the merge calls decides which
 * value stays.
 */
#include "layout/css/StyleResolver.h"

#include "webbase/markup/TagNames.h"

namespace {

bool isCandidate(const _Style* rule, int kind, int key) {
  const _StyleInfo& r = rule->m_info;
  return r.m_nPriority == kind && r.m_nLinkType == key && r.m_nSubSelectors == 0;
}

}  // namespace

// The walk starts behind head, whose own record is never tested. For class and id rules, one that
// names the tag ends the walk at once, so the first of these is returned, while a fallback is
// overwritten, so the last of those counts: with .x, p.x, .x in the chain, a p gets the second and
// a div the third.
_Style* _StyleResolver::getCSSstyle(_Style* head, int tagID, const String& id, const String& cls, int kind,
                                    int key) {
  if (!head) return nullptr;
  _Style* fallback = nullptr;
  for (_Style* rule = head->m_pNext; rule; rule = rule->m_pNext) {
    if (!isCandidate(rule, kind, key)) continue;
    const _StyleInfo& r = rule->m_info;
    switch (kind) {
      case kSelectorTag:
        if (r.m_nTagID == tagID) return rule;
        break;
      case kSelectorClass:
        if (!r.m_strClass.equalsIgnoreCase(cls)) break;
        if (r.m_nTagID == tagID) return rule;
        if (r.m_nTagID == kStyleAnyTag) fallback = rule;
        break;
      case kSelectorID:
        if (!r.m_strID.equals(id)) break;
        if (r.m_nTagID == tagID) {
          rule->m_fMatched = 1;
          return rule;
        }
        if (r.m_nTagID == kStyleAnyTag) fallback = rule;
        break;
      case kSelectorLink: {
        if (r.m_nTagID == tagID) {
          if (!r.m_strClass.isEmpty() && r.m_strClass.equalsIgnoreCase(cls)) return rule;
          // A link state written with an id is handed out once per document.
          if (!r.m_strID.isEmpty() && r.m_strID.equals(id) && !rule->m_fMatched) {
            rule->m_fMatched = 1;
            return rule;
          }
        }
        if (r.m_nTagID == TAG_A && r.m_strClass.isEmpty() && r.m_strID.isEmpty()) fallback = rule;
        break;
      }
      default:
        return nullptr;
    }
  }
  // Marked only now, since a rule naming the tag could still have turned up later in the chain.
  if (fallback && kind == kSelectorID) fallback->m_fMatched = 1;
  return fallback;
}

void _StyleResolver::setCSSstyle(std::unique_ptr<_Style>& own, const _Style* rule) {
  if (!rule || rule == own.get()) return;
  if (!own) {
    own = std::make_unique<_Style>();
    own->copyStyle(rule);
    return;
  }
  own->SelectwriteStyle(rule, kMergeRule);
}

void _StyleResolver::copyStyleTo(std::unique_ptr<_Style>& own, const _Style* outer) {
  if (!outer || outer == own.get()) return;
  // A new record is filled by the same merge, not copied as in setCSSstyle, so the enclosing
  // position and box offsets stay out of it.
  if (!own) own = std::make_unique<_Style>();
  own->SelectwriteStyle(outer, kMergeEnclose);
}

_Style* _StyleResolver::getInheritCSSstyle(_Style* head, int tagID, const String& name) {
  if (!head) return nullptr;
  for (_Style* rule = head->m_pNext; rule; rule = rule->m_pNext) {
    const _StyleInfo& r = rule->m_info;
    if (r.m_nTagID == tagID && (r.m_strClass.equalsIgnoreCase(name) || r.m_strID.equalsIgnoreCase(name)))
      return rule;
  }
  return nullptr;
}

void _StyleResolver::applyToFont(const _Style* style, _HTMLFont& font) {
  if (!style) return;
  const _StyleInfo& s = style->m_info;
  if (s.m_nFontSize != 0) {
    int level = s.m_nFontSize;
    if (level < 1) level = 1;
    if (level > kFontLevels) level = kFontLevels;
    font.m_nLevel = level;
  }
  if (s.m_nFontWeight == 3) font.m_nFlags |= kFontBold;
  if (s.m_nFontStyle == 2) font.m_nFlags |= kFontItalic;
}

signed char _StyleResolver::getSpaceWidth(const _Style* style) {
  // Unset is 255 and must be caught before the clamp, which would make it a gap of 127.
  if (!style || style->m_info.m_nWordSpacing == kStyleNoWordSpacing) return -1;
  const int gap = style->m_info.m_nWordSpacing;
  return static_cast<signed char>(gap > 127 ? 127 : gap);
}
