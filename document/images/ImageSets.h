// A page's two image sets: the page set (IMG sources, image inputs, BODY,
// TABLE, TR, TH and TD backgrounds) and the CSS set (the images of style
// rules), one resource per absolute URL, gathered while the page is built
// and loaded, one job each, once it is shown. The page object answers with
// these.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HTMLDocument;
class _ImageRes;
class _Style;
class _TagBeh;
class _ImageResPara;
class _URL;

// Where a page's loads come from.
struct ImageLoadOrigin {
  String pageURL;        // the Referer of HTTP requests from an HTTP page
  bool trusted = false;  // only trusted pages read pictures from files
  long clientTag = 0;    // the page's tag on its loader jobs
};

// The element's picture joins the page set (BODY, IMG, TABLE, TR, TH, TD and
// image INPUT; nothing for others, a VIDEO's poster included).
void registerPageImage(_HTMLDocument& doc, _TagBeh* element);
// The rule's list-style image and its background image each join the CSS
// set (resolved against base, or the page's base when it is empty).
void registerRuleImages(_HTMLDocument& doc, _ObList& cssSet, _Style* rule, const String& base);
// After a script changed the element's picture: registered again; the
// resource still to load, or null (loaded, started, failed, or no picture).
_ImageRes* registerChangedImage(_HTMLDocument& doc, _TagBeh* element);

// Hands one load of res to the browser's loader: 1 when it took the job.
// Nothing for a null, decoded, started or failed resource, a scheme other than HTTP
// and FILE, or a FILE picture of an untrusted page (refused with a line).
// The GET of one picture (the record goes to the browser's image callback
// with the load's last event); referer empty sends none.
class _Job;
_Job* newImageHTTPJob(long id, _URL&& url, const String& referer, const char* accept, _ImageResPara* para);
int loadImageResource(_HTMLDocument* doc, long id, _ImageRes* res, const ImageLoadOrigin& origin);
// Starts the loads of both sets (CSS resources only when some element uses
// them) while id is the browser's current transaction; the number started.
int loadPageImages(_HTMLDocument& doc, const _ObList& cssSet, long id, intptr_t target,
                   const ImageLoadOrigin& origin);
// One changed picture, for the notify target; 1 when its load started.
int loadChangedImage(_HTMLDocument& doc, _ImageRes* res, long id, intptr_t target, const ImageLoadOrigin& origin);

// The page goes: every resource of set forgets the page and the set drops
// its references (a resource whose load runs lives until the load ends).
void releaseImageSet(_ObList& set);
