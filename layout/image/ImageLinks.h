// The document's links between images, maps and picture resources: linking
// an IMG and the MAP its usemap names (whichever comes second makes the
// link), the image-size step of each layout, and taking removed images,
// maps and areas out of everything that still points at them. The page
// object and the tests' document share these.
#pragma once

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HTMLDocument;
class _ImageRes;
class _TagBeh;
class _TagIMG;
class _TagMAP;

// The part of a usemap text after its first '#'; false without one.
bool usemapKey(const String& usemap, String& key);
// A new IMG takes the first map of maps (document order) whose name equals
// its key exactly.
void tagImgLinkToMap(_TagIMG* img, const _ObList& maps);
// A new MAP goes to every IMG of imgs that names it and has no map yet:
// several IMGs written before their MAP all show it.
void tagMapLinkByImg(_TagMAP* map, const _ObList& imgs);

// Elements that show a picture of the page image set and take their size
// from it when it arrives (IMG, image inputs).
class _ImageSizeUser {
 public:
  virtual ~_ImageSizeUser() = default;
  // The picture of width x height (both positive) has arrived.
  virtual void setSizeFromImage(long width, long height) = 0;
  // The source the element shows; empty when it shows none.
  virtual String imageSource() const = 0;
  // The element's place for its resource of the image set.
  virtual _ImageRes*& imageResource() = 0;
  // True while the element's size waits for its picture.
  virtual bool waitsForImageSize() const = 0;
};
// Registers an element's picture in the page image set: one resource per
// absolute URL (resolved against base), shared by its users. A first
// registration of an element whose size waits for its picture marks the
// resource, so that the next layout sizes it from the picture. Elements that
// show no picture are left alone.
void addImageToResSet(_ObList& imgResSet, const String& base, _TagBeh* element);
// Registers any element's picture text (a table's, row's or cell's
// background) the same way; link is the element's resource field. The
// resource, or null for an empty text.
_ImageRes* addPictureToResSet(_ObList& imgResSet, const String& base, const String& text, _TagBeh* user,
                              _ImageRes*& link);
// The background picture text of a BODY, TABLE, TR, TH or TD and its
// resource link; both null for other elements.
struct PictureLink {
  const String* url = nullptr;
  _ImageRes** res = nullptr;
};
PictureLink pictureLinkOf(_TagBeh* element);
// Before each layout: every resource of the page image set whose new
// picture is decoded and not yet applied sizes its users, then loses its
// mark.
void applyArrivedImageSizes(_ObList& imgResSet);

// A removed user leaves its resource of the page image set (link is its
// field). A resource left without users goes, unless its picture came (the
// markup may be written again), its load failed (a failed address is asked
// for once) or its load still runs; those stay, bounded as below.
void leavePicture(_ObList& imgResSet, _ImageRes*& link, _TagBeh* user);
// The resources without users that the set keeps: at most this many, their
// pictures within this many pixels (four frames of 640 x 480, one of
// 1280 x 720: a page that shows a new picture at every step holds a few),
// the one that lost its users first going first. Applied before each
// layout (the markup a script wrote has named what it shows again), when a
// picture comes for a resource without users, and, the count alone, when
// a new address joins the set.
constexpr long kKeptUnusedPictures = 128;
constexpr long long kKeptUnusedPixels = 1280LL * 960;
void keepFewUnusedPictures(_ObList& imgResSet);
// A removed element leaves the document's image and map state: an IMG its
// list and resource (as leavePicture); a MAP its
// list and every IMG's link to it; an AREA its map's list and focus state.
void forgetImageElement(_HTMLDocument& doc, _TagBeh* element);
