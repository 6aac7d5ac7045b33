// A page with forms on the simulated screen: the test document's view window
// is the screen's view, so the fields' native controls are real toolkit
// widgets. The document goes before the window system.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/tests/support/MultipartParts.h"
#include "layout/tests/support/SimScreen.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/WidgetApi.h"
#include "webbase/markup/TagNames.h"

class FormPage : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    browserDouble().reset();
    doc = std::make_unique<TestDocument>();
    doc->view.m_hWindow = static_cast<Pane*>(view);
    build = std::make_unique<TreeBuilder>(doc.get(), &doc->root);
  }
  void TearDown() override {
    build.reset();
    doc.reset();
    SimScreen::TearDown();
  }

  _TagFORM* form(const char* attr) { return static_cast<_TagFORM*>(build->open(TAG_FORM, attr)); }
  _TagINPUT* input(const char* attr) { return static_cast<_TagINPUT*>(build->single(TAG_INPUT, attr)); }
  static std::string text(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }
  // Types into a text field as a user would (the control's own text).
  static void type(_TagINPUT* in, const std::string& t) { zelWidget_SetText(in->m_pCtrl->handle(), t.c_str()); }

  int fw = 0, fh = 0;
  long tw(const char* t) {
    zelWinSys_GetSystemFontSize(&fw, &fh);
    return zelFont_GetTextWidth(nullptr, t, static_cast<int>(strlen(t)), fw, fh, 0);
  }
  long lh() {
    zelWinSys_GetSystemFontSize(&fw, &fh);
    return zelFont_GetHeight(nullptr, fw, fh, 0);
  }

  // Runs a Python program over bytes (written to a file named as its first
  // argument); each output line is a row of hex fields, "-" for empty.
  std::vector<std::vector<std::string>> pythonRows(const std::string& program, const std::string& bytes) {
    const std::string file = root_.path() + "/python-input.bin";
    std::ofstream(file, std::ios::binary) << bytes;
    std::vector<std::vector<std::string>> rows;
    FILE* p = popen(("/usr/bin/python3 -c \"" + program + "\" " + file).c_str(), "r");
    if (!p) return rows;
    char line[16384];
    while (fgets(line, sizeof line, p)) {
      std::vector<std::string> row;
      char* save = nullptr;
      for (char* f = strtok_r(line, " \n", &save); f; f = strtok_r(nullptr, " \n", &save))
        row.push_back(unhexOrDash(f));
      rows.push_back(row);
    }
    pclose(p);
    return rows;
  }

  std::unique_ptr<TestDocument> doc;
  std::unique_ptr<TreeBuilder> build;
};
