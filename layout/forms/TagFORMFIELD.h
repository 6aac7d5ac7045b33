// The base of the form fields (INPUT, SELECT, TEXTAREA): the name, the
// owning form, the native control moved onto the laid-out box, and the five
// operations through which a form builds its submission.
#pragma once

#include <cstddef>
#include <memory>

#include "layout/tree/TagBeh.h"
#include "layout/views/XWidget.h"
#include "webbase/text/Buffer.h"

class _TagFORM;

class _TagFORMFIELD : public _TagBeh {
 public:
  _TagFORMFIELD(_Tag* tag, _HTMLDocument* doc);
  ~_TagFORMFIELD() override;

  // The grey box with its black outline, then the element's own drawing.
  void draw(_DrawInfor* info) override;
  Point getLeftTop() const override;

  virtual void reset();
  virtual String getValue();
  // Exactly the bytes addMultipartData appends for the same pressed element.
  virtual size_t getMultipartDataSize(_TagBeh* pressed);
  virtual void addMultipartData(_Buffer* body, _TagBeh* pressed);
  // name "=" value, both URL-encoded; empty when either is empty.
  virtual String getSubmitString(_TagFORM* form, _TagBeh* pressed);

  // Moves the control to the box at page origin (x, y) in view coordinates;
  // 2 when the style hides the field (the control stays), else 1.
  int moveCtrl(long x, long y);
  String getName() const { return m_strName; }
  // A name or value in the page's character set, as a submission sends it:
  // on a UTF-8 page the one-byte characters of references and typed keys
  // become UTF-8; on other pages the bytes stay as they are.
  String submitText(const String& text) const;
  // The window of the document's view: parent of the control.
  zelHVIEW viewWindow() const;

  String m_strName;
  _TagFORM* m_pForm = nullptr;
  std::unique_ptr<_xWidget> m_pCtrl;
  long m_lCtrlX = -100;
  long m_lCtrlY = -100;
  long m_lX = -100;
  long m_lY = -100;
  long m_lWidth = 0;
  long m_lHeight = 0;
  long m_lCtrlInset = 0;

 protected:
  // The control's view handle, 0 without a control.
  zelHVIEW ctrlHandle() const { return m_pCtrl ? m_pCtrl->handle() : 0; }
  // Sets the style's colour and background colour on the control.
  void applyStyleColours();
};
