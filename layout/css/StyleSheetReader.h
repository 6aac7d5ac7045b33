// Style-sheet text (a STYLE element's or a fetched sheet's) into rules of the
// document's chain. Selectors: NAME, NAME.class, NAME#id, .class, #id and
// A:link / :visited / :active / :hover, in comma-separated groups; every
// member of a group gets the group's declarations. A rule with the same
// selector as an earlier one is also merged into that one, whose own values
// win.
#pragma once

#include "layout/css/StyleChain.h"
#include "webbase/text/String.h"

// The document's set of CSS pictures; a rule with a background or list-style
// image url is handed to it (once per url text) with the sheet's base URL.
class _CSSImageRegistry {
 public:
  virtual ~_CSSImageRegistry() = default;
  virtual void addToImgCSSResSet(_Style* rule, const String& base) = 0;
};

// The size in pixels of the view a page lays out in, which a media query's
// conditions weigh.
struct MediaView {
  long width = 0;
  long height = 0;
};

// Appends the sheet's rules to chain; images may be null. The rules of an
// @media block are read where its list holds for the view.
void parseStyleSheet(const String& text, _StyleChain& chain, const String& base, _CSSImageRegistry* images,
                     const MediaView& view);

// Whether a media list (a LINK's or STYLE's media attribute, an @media
// rule's) holds for the screen of the view. An empty list is for every
// medium.
bool mediaOnScreen(const String& media, const MediaView& view);
