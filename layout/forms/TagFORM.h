// FORM: the list of its fields, its action and method, and the submission it
// builds for the browser view (the query text, or a POST body held between
// submit and releaseBuffer). A form with action "setup://" in a trusted
// document is a setup form: nothing is sent, its inputs edit the settings.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/tree/TagBeh.h"
#include "webbase/text/Buffer.h"

class _TagFORMFIELD;

// m_nMethod codes.
enum : int { kFormGet = 0, kFormPost = 1, kFormSetup = 2 };
// m_nEnctype codes.
enum : int { kEncUrl = 0, kEncMultipart = 1 };

class _TagFORM : public _TagBeh {
 public:
  _TagFORM(_Tag* tag, _HTMLDocument* doc);
  ~_TagFORM() override;

  void parseAttribute();

  String getOnSubmitString() const { return m_strOnSubmit; }
  String getOnResetString() const { return m_strOnReset; }
  // Empty for an inert form ("setup://" outside a trusted document).
  String getActionString() const;
  // Builds the submission; 0 when the form has no fields (the query
  // empty, no body).
  int submit(_TagBeh* pressed);
  void reset();
  // Checks the given radio input and unchecks the others of its name.
  void radioGroupCheck(intptr_t field);
  void releaseBuffer() { m_pBuffer.reset(); }

  static String encodeFormURL(const String& text);
  // The non-empty pieces of the fields joined with "&" into m_strSubmit.
  void setMethodGETString(_TagBeh* pressed);
  // The multipart body into m_pBuffer: sized first, reserved once, written.
  void setMultipartData(_TagBeh* pressed);
  bool isSetupForm() const { return m_nMethod == kFormSetup; }

  _ObList m_fieldList;  // fields in document order; not owned
  String m_strName;
  String m_strAction;
  String m_strOnSubmit;
  String m_strOnReset;
  std::unique_ptr<_Buffer> m_pBuffer;
  String m_strSubmit;
  int m_nMethod = kFormGet;
  int m_nEnctype = kEncUrl;
  // "setup://" in an untrusted document: nothing is sent.
  uint8_t m_fInert = 0;
};
