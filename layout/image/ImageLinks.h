// The document's links between images, maps and picture resources: linking
// an IMG and the MAP its usemap names (whichever comes second makes the
// link), the image-size step of each layout, and taking removed images,
// maps and areas out of everything that still points at them. The page
// object and the tests' document share these.
#pragma once

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HTMLDocument;
class _TagBeh;
class _TagIMG;
class _TagMAP;

// The part of a usemap text after its first '#'; false without one.
bool usemapKey(const String& usemap, String& key);
// A new IMG takes the first map of maps (document order) whose name equals
// its key exactly.
void tagImgLinkToMap(_TagIMG* img, const _ObList& maps);
// A new MAP goes to the first IMG of imgs that names it and has no map yet.
void tagMapLinkByImg(_TagMAP* map, const _ObList& imgs);

// Elements that take their size from an arrived picture.
class _ImageSizeUser {
 public:
  virtual ~_ImageSizeUser() = default;
  // The picture of width x height (both positive) has arrived.
  virtual void setSizeFromImage(long width, long height) = 0;
};
// Registers an IMG's source in the page image set: one resource per
// absolute URL (resolved against base), shared by its users. A first
// registration of an image without a fixed width or height marks the
// resource, so that the next layout sizes it from the picture.
void addImageToResSet(_ObList& imgResSet, const String& base, _TagIMG* img);
// Before each layout: every resource of the page image set whose new
// picture is decoded and not yet applied sizes its users, then loses its
// mark.
void applyArrivedImageSizes(_ObList& imgResSet);

// A removed element leaves the document's image and map state: an IMG its
// list and resource (a resource left without users is deleted); a MAP its
// list and every IMG's link to it; an AREA its map's list and focus state.
void forgetImageElement(_HTMLDocument& doc, _TagBeh* element);
