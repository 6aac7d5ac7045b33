// Fetches of the signage applications (channel list, pictures, texts) over
// http or file URLs, run to their end in the calling thread.
#pragma once

class Bitmap;
class _URL;

struct _XML_IMG_CALLBACK_ARG {
  // The callee owns the bitmap (zelBitmap_Release).
  void (*m_pFunc)(Bitmap* bitmap, int width, int height, void* user);
  void* m_pUser;
};

struct _XML_DATA_CALLBACK_ARG {
  // The data belong to the fetch and are valid only during the call.
  void (*m_pFunc)(const char* data, int length, void* user);
  void* m_pUser;
};

// 1 when the list named by setting epgurl was fetched and built.
int zelYLMChannel_Link();
void zelXMLGetIMAGE(_URL* url, _XML_IMG_CALLBACK_ARG* arg);
void zelXMLGetContent(_URL* url, _XML_DATA_CALLBACK_ARG* arg);
// Cancels every load of the loader.
void zelGetHTTPChannel_Break();
