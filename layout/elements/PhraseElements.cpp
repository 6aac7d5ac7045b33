/*
 * Passes the effect of inline markup on to the elements opened inside it. Each copyStyleTo first
 * writes its own effect into the inner element, such as a font flag, a size level or an alignment,
 * and then merges its style record through mergeOwnStyle. FONT, P and BDO parse their attributes
 * in the constructor, so the values are ready before the first copyStyleTo. Flags are added to
 * those already set, while levels and alignments replace the earlier value.
 */
#include "layout/elements/PhraseElements.h"

#include <algorithm>

#include "layout/css/StyleResolver.h"
#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLColor.h"

namespace {

constexpr uint8_t kLevelBig = 4;
constexpr uint8_t kLevelSmall = 2;

}  // namespace

// An element may be passed as its own inner; the test keeps its record from being merged into
// itself. Without a style record there is nothing to merge.
void mergeOwnStyle(const _TagBeh* element, _TagBeh* inner) {
  if (element->m_pStyle && inner != element) _StyleResolver::copyStyleTo(inner->m_pStyle, element->m_pStyle.get());
}

// A style record whose text-align is 0 counts as having none, so the attribute still decides.
uint8_t blockAlign(const _TagBeh* element, uint8_t attribute) {
  const uint8_t styled = element->m_pStyle ? element->m_pStyle->m_info.m_nTextAlign : 0;
  return styled ? styled : attribute;
}

void _TagB::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontBold;
  mergeOwnStyle(this, inner);
}

void _TagSTRONG::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontBold;
  mergeOwnStyle(this, inner);
}

void _TagI::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontItalic;
  mergeOwnStyle(this, inner);
}

void _TagEM::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontItalic;
  mergeOwnStyle(this, inner);
}

void _TagADDRESS::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontItalic;
  mergeOwnStyle(this, inner);
}

void _TagU::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontUnderline;
  mergeOwnStyle(this, inner);
}

void _TagINS::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontUnderline;
  mergeOwnStyle(this, inner);
}

void _TagS::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontLineThrough;
  mergeOwnStyle(this, inner);
}

void _TagSTRIKE::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontLineThrough;
  mergeOwnStyle(this, inner);
}

void _TagDEL::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontLineThrough;
  mergeOwnStyle(this, inner);
}

void _TagTT::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontFixedPitch;
  mergeOwnStyle(this, inner);
}

void _TagSUP::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontSuperscript;
  mergeOwnStyle(this, inner);
}

void _TagSUB::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontSubscript;
  mergeOwnStyle(this, inner);
}

// The level is assigned, not raised: a BIG inside a BIG stays at 4, and a SMALL inside a BIG gives
// 2.
void _TagBIG::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nLevel = kLevelBig;
  mergeOwnStyle(this, inner);
}

void _TagSMALL::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nLevel = kLevelSmall;
  mergeOwnStyle(this, inner);
}

void _TagNOBR::copyStyleTo(_TagBeh* inner) {
  inner->m_fNoBreak = 1;
  mergeOwnStyle(this, inner);
}

// Sets two separate things: the text is kept as preformatted, and the font becomes fixed pitch as
// for TT.
void _TagPRE::copyStyleTo(_TagBeh* inner) {
  inner->m_fPreformat = 1;
  inner->m_font.m_nFlags |= kFontFixedPitch;
  mergeOwnStyle(this, inner);
}

// Writes the alignment without asking blockAlign; a text-align in the element's own style travels
// only with the merged record.
void _TagCENTER::copyStyleTo(_TagBeh* inner) {
  inner->m_nAlign = kAlignCenter;
  mergeOwnStyle(this, inner);
}

_TagFONT::_TagFONT(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagFONT::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (name.equalsIgnoreCase(String("color"))) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      // A later color attribute overwrites an earlier one; without any, the field keeps 0xFFFFFE,
      // which copyStyleTo takes as no color given.
      m_nFontColor = static_cast<int>(_HTMLCOLOR::colorString2Value(value.data(), value.length()));
      return true;
    }
    if (name.equalsIgnoreCase(String("size"))) {
      // Relative to the default level, never to an enclosing FONT.
      long level = kDefaultFontLevel;
      _HTMLAttr::parseRelativeNumber(end, attr, level);
      // The lower bound of 1 keeps a parsed size apart from 0, which means that no size was given.
      // A level of 0 or below becomes 1, one above kFontLevels becomes kFontLevels.
      m_nFontLevel = static_cast<int>(std::clamp<long>(level, 1, kFontLevels));
      return true;
    }
    return false;
  });
}

// The inner element's own style wins over the FONT attributes: the color is written only if that
// style names none, and the level only if it sets no font size. Both tests must come before the
// merge, which can put this element's values into the same record.
void _TagFONT::copyStyleTo(_TagBeh* inner) {
  const _StyleInfo* own = inner->m_pStyle ? &inner->m_pStyle->m_info : nullptr;
  if (m_nFontColor != 0xFFFFFE && (!own || own->m_dwColor == kStyleNoColor))
    inner->m_font.m_dwColor = static_cast<uint32_t>(m_nFontColor);
  if (m_nFontLevel != 0 && !(own && own->m_nFontSize != 0))
    inner->m_font.m_nLevel = std::clamp(m_nFontLevel, 1, kFontLevels);
  mergeOwnStyle(this, inner);
}

_TagP::_TagP(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagP::parseAttribute() {
  bool seen = false;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("align"))) return false;
    char code = 0;
    // Repeated align attributes are still parsed, so that end is handled alike for each, but their
    // codes are dropped. The first one counts even if it leaves code at 0.
    _HTMLAttr::parseAlign(end, attr, code, 3);
    // Only the first align counts.
    if (!seen) m_nParaAlign = static_cast<uint8_t>(code);
    seen = true;
    return true;
  });
}

void _TagP::copyStyleTo(_TagBeh* inner) {
  // With neither a text-align nor an align attribute the inner element keeps the alignment it
  // already has.
  if (const uint8_t align = blockAlign(this, m_nParaAlign)) inner->m_nAlign = align;
  mergeOwnStyle(this, inner);
}

_TagBDO::_TagBDO(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagBDO::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("dir"))) return false;
    String value;
    _HTMLAttr::parseString(end, attr, value);
    // Values other than rtl and ltr leave the flag as it was, so the last recognized dir decides.
    if (value.equalsIgnoreCase(String("rtl"))) m_fRightToLeft = 1;
    if (value.equalsIgnoreCase(String("ltr"))) m_fRightToLeft = 0;
    return true;
  });
}

void _TagBDO::copyStyleTo(_TagBeh* inner) {
  if (m_fRightToLeft) inner->m_font.m_nFlags |= kFontRightToLeft;
  mergeOwnStyle(this, inner);
}
