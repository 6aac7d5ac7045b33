// What the two modal boxes share: the hidden top-level panel on the
// browser's port with its viewport, caption and text view; the
// m_fHtmlViewBackground flag while they are up; the wait for the next
// message of the browser's port.
#pragma once

#include <string>

#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

class BoxWindow {
 public:
  // Sets m_fHtmlViewBackground.
  BoxWindow();
  // Hides and destroys the box and clears m_fHtmlViewBackground.
  ~BoxWindow();
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  // The box's panel with its viewport, and a caption with the title.
  void create(const zelRect& box, const char* title);
  // The text view at the rectangle (box coordinates).
  void addTextView(int left, int top, int right, int bottom);
  zelHVIEW addWidget(int kind, int left, int top, int right, int bottom, int id, const char* text);
  // Shows the panel and makes it modal.
  void show();
  // The next message of the browser's port; false when there is none.
  bool next(tagMessage& msg);
  // The next message for a box the user may leave (the message and input
  // boxes): false when there is none or the boxes are being left. F1 and the
  // exit message leave them: they are kept for the browser's loop, which
  // then acts on them as it does without a box.
  bool nextOrLeave(tagMessage& msg);
  bool isMine(const tagMessage& msg) const;

  zelHPORT m_hPort = 0;
  zelHVIEW m_hPanel = 0;
  zelHVIEW m_hText = 0;
  zelHVIEWPORT m_hViewPort = 0;
  int m_nGlyphW = 0;
  int m_nGlyphH = 0;
};

// Caption height: the glyph height and 10 with a title, else 0.
int captionHeight(const char* title, int glyphHeight);
