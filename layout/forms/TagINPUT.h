// INPUT: one class for the ten input types. It reads its attributes, takes
// an inline box whose size depends on the type, makes the native control
// the user operates (image inputs draw their picture instead), and answers
// the form for its value, its query piece and its multipart part. In a setup
// form its value comes from, and goes back to, the box settings.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/forms/FileUpload.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/image/ImageLinks.h"

class _ImageRes;

// Type codes (m_nType).
enum : int {
  kInputHidden = 0,
  kInputFile = 1,
  kInputImage = 2,
  kInputCheckbox = 3,
  kInputRadio = 4,
  kInputSubmit = 5,
  kInputReset = 6,
  kInputButton = 7,
  kInputPassword = 8,
  kInputText = 9,
};

class _TagINPUT : public _TagFORMFIELD, public _ImageSizeUser {
 public:
  _TagINPUT(_Tag* tag, _HTMLDocument* doc);
  ~_TagINPUT() override;

  void parseAttribute();
  // After the input joined its form: a setup form's input shows its setting.
  void init();
  // Fills the value and check state from the stored settings (setup forms).
  void runSetupDefaultValue();
  String getSrc() const { return m_strSrc; }
  // The script "value" setter (kind 0): the text of a text or password
  // field; a file input's name is never set by a script.
  void setData(int kind, const void* text);
  // A text or password field with its control: the field the script
  // "value" setter puts its text in (and the field keeps it).
  bool showsText() const { return m_pCtrl && (m_nType == kInputText || m_nType == kInputPassword); }
  // The decoded picture's size, taken once while the box still waits for it.
  void takeImageSize(long width, long height);
  void setSizeFromImage(long width, long height) override { takeImageSize(width, height); }
  String imageSource() const override { return m_nType == kInputImage ? m_strSrc : String(); }
  _ImageRes*& imageResource() override { return m_pImageRes; }
  bool waitsForImageSize() const override { return m_nType == kInputImage && m_fSizeFromImage; }
  const char* valueText() const { return m_pszValue.get(); }
  bool hasValueAttribute() const { return m_pszValue != nullptr; }

  void reset() override;
  String getValue() override;
  size_t getMultipartDataSize(_TagBeh* pressed) override;
  void addMultipartData(_Buffer* body, _TagBeh* pressed) override;
  String getSubmitString(_TagFORM* form, _TagBeh* pressed) override;

  void initLayOut() override;
  int layoutToCL(_LayoutStatus* s) override;
  void layoutToEnd(_LayoutStatus* s) override;
  void layoutToWidth(_LayoutStatus* s, long width) override;
  // Done once the box is on a line and the text after it is used up.
  int isLastData() const override;
  int curHasData() const override { return 1; }
  long getCurDataWidth() const override;
  long getCurDataBottom() const override;
  long getCurDataTop() const override;
  void curDataMoveY(long dy) override;
  int addToDataList(_LayoutStatus* s, long x, long bottom) override;
  void move(const Point& d) override;
  void getNextLineWidth_init() override;
  int getNextLineWidth(char level) override;
  long getContentMinWidth(char level) override;
  long getContentMaxWidth(char level) override;
  void draw(_DrawInfor* info) override;
  int pointIn(const Point& p) override;
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  int hasData() const override;

  int m_nType = kInputText;
  int m_nFocusPart = 0;
  int m_fImageFile = 0;
  _ImageRes* m_pImageRes = nullptr;
  std::unique_ptr<char[]> m_pszValue;
  String m_strOnClick;
  String m_strOnChange;
  String m_strSrc;
  uint8_t m_fStarted = 0;
  uint8_t m_fPlaced = 0;
  uint8_t m_fBoxCurrent = 0;
  uint8_t m_fChecked = 0;
  // Set when the user picks this radio of its group (m_fChecked stays the
  // page's own choice, which a reset brings back).
  uint8_t m_fPicked = 0;
  uint8_t m_fSizeFromImage = 1;
  long m_lSize = 20;
  long m_lMaxLength = 0x7FFFFFFF;
  uint8_t m_fReadOnly = 0;

 private:
  void setValueText(const char* text);
  void makeBoxAndControl();
  void makeControl();
  bool textLike() const { return m_nType == kInputText || m_nType == kInputPassword || m_nType == kInputFile; }
  // The pressed element is another submit input: this one sends nothing.
  bool otherSubmitPressed(_TagBeh* pressed) const;
  // The file a multipart part sends: checks it in the size pass and keeps it
  // open for the write pass; false for the empty-value part.
  bool openUpload(const String& value);
  // The first step of a line-layout pass: the box counts once.
  void stepBox();

  UploadFile m_upload;
  size_t m_uploadLength = 0;
};
