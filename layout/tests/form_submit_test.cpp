// Forms: the URL encoding, the FORM's attributes, the query text a
// submission builds (read back by Python's parse_qsl), radio groups, reset,
// and fields removed from the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "layout/tests/support/FormPage.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

// Checks the URL encoder against a table, then whole forms built with the FormPage helpers. A test
// opens a FORM, adds fields and closes it; submit() then gathers the current values of the
// controls into m_strSubmit and, for a POST, puts the bytes to send into m_pBuffer. Its result is
// 1 when there is something to send and 0 when there is not. Later tests change the controls or
// replace part of the page with setInnerHTML between these steps, to see that the form and the
// document's lists follow.
std::string encode(const std::string& s) {
  // The length is passed along so that a NUL inside the text is encoded too: the three bytes of
  // "a\0b" give "a%00b".
  const String e = _TagFORM::encodeFormURL(String(s.data(), 0, static_cast<long>(s.size())));
  // An empty result may have no data pointer, and a std::string must not be built from null.
  return std::string(e.data() ? e.data() : "", static_cast<size_t>(e.length()));
}

// CR, LF and CRLF each count as one line break and become %0D%0A, so "\r\r\n" is a lone CR
// followed by a pair and gives two breaks. Bytes above 0x7F are encoded one by one, whatever
// character they belong to.
TEST(EncodeFormURL, Table) {
  const struct {
    // Held as std::string and not as char pointers, since one row contains a NUL.
    std::string in, out;
  } rows[] = {
      {"a b&c=d", "a+b%26c%3Dd"},
      {"x*y-z.w@v_u", "x*y-z.w@v_u"},
      {"~", "%7E"},
      {"%", "%25"},
      {"+", "%2B"},
      {"line1\r\nline2", "line1%0D%0Aline2"},
      {"line1\nline2", "line1%0D%0Aline2"},
      {"line1\rline2", "line1%0D%0Aline2"},
      {"\r\r\n", "%0D%0A%0D%0A"},
      {"\xE9", "%E9"},
      {"\n", "%0D%0A"},
      {"\xB0\xA1", "%B0%A1"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(encode(r.in), r.out) << r.in;
}

class FormSubmit : public FormPage {
 protected:
  // Python's reading of a query: its pairs, blank values kept.
  std::vector<std::pair<std::string, std::string>> parseQsl(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // The script prints names and values in hex, with "-" for an empty one, so that spaces and
    // line breaks inside them cannot upset the rows. Latin-1 maps each byte to one character and
    // back, which keeps a byte such as 0xE9 unchanged.
    for (const auto& row : pythonRows("import sys,urllib.parse\n"
                                      "q=open(sys.argv[1],'rb').read().decode('latin-1')\n"
                                      "for k,v in urllib.parse.parse_qsl(q,keep_blank_values=True,encoding='latin-1'):\n"
                                      " print(k.encode('latin-1').hex() or '-',v.encode('latin-1').hex() or '-')",
                                      query))
      if (row.size() == 2) pairs.emplace_back(row[0], row[1]);
    return pairs;
  }
};

// Keywords match in any case, and an unknown method falls back to GET. A missing enctype means URL
// encoding, but one that is present and empty or unknown selects multipart. The setup action is
// matched exactly: capitals or a leading space leave an ordinary GET form with the action as
// written.
TEST_F(FormSubmit, FormAttributes) {
  const struct {
    const char* attr;
    bool trusted;
    int method;
    int enctype;
    const char* action;
  } rows[] = {
      {"method=post", false, kFormPost, kEncUrl, ""},
      {"method=POST action=x.cgi", false, kFormPost, kEncUrl, "x.cgi"},
      {"method=get", false, kFormGet, kEncUrl, ""},
      {"method=PUT", false, kFormGet, kEncUrl, ""},
      {"method=\"\"", false, kFormGet, kEncUrl, ""},
      {"enctype=\"\"", false, kFormGet, kEncMultipart, ""},
      {"enctype=text/plain", false, kFormGet, kEncMultipart, ""},
      {"enctype=APPLICATION/X-WWW-FORM-URLENCODED", false, kFormGet, kEncUrl, ""},
      {"action=\"setup://\" method=POST", true, kFormSetup, kEncUrl, "setup://"},
      // Over http:// the setup action makes an inert form: nothing is sent.
      {"action=\"setup://\" method=POST", false, kFormPost, kEncUrl, ""},
      {"action=\"SETUP://\"", true, kFormGet, kEncUrl, "SETUP://"},
      {"action=\" setup://\"", true, kFormGet, kEncUrl, " setup://"},
  };
  for (const auto& r : rows) {
    // Has to be set before the form is made, because the same attributes give a setup form or an
    // inert one depending on it.
    doc->trusted = r.trusted;
    _TagFORM* f = form(r.attr);
    build->close(TAG_FORM);
    EXPECT_EQ(f->m_nMethod, r.method) << r.attr;
    EXPECT_EQ(f->m_nEnctype, r.enctype) << r.attr;
    EXPECT_EQ(text(f->getActionString()), r.action) << r.attr;
  }
}

TEST_F(FormSubmit, QueriesReadBackAsThePairsSent) {
  // Every enctype: names and values are always encoded.
  for (const char* enctype : {"", "enctype=multipart/form-data"}) {
    // The method stays GET in both rounds, so the multipart enctype must not change the query.
    _TagFORM* f = form(enctype);
    input("type=hidden name=\"a b&c\" value=\"x=y&amp;z\"");
    // Has a value but no name, so it is left out; the next field has a name but no value and is
    // left out as well.
    input("type=hidden name=\"\" value=skip");
    input("type=hidden name=empty");
    input("type=hidden name=\"%+~\" value=\"caf&#233; 100%\"");
    _TagINPUT* t = input("name=t");
    type(t, "line1\r\nline2 \"q\"");
    input("type=checkbox name=c checked");
    // Unticked, so it sends nothing, while the ticked "c" without a value sends "on".
    input("type=checkbox name=d");
    input("type=reset name=r");
    input("type=button name=b value=B");
    build->close(TAG_FORM);
    ASSERT_EQ(f->submit(nullptr), 1);
    const std::string query = text(f->m_strSubmit);
    // A raw space, quote or line break here would mean that some name or value went in without
    // being encoded.
    EXPECT_EQ(query.find_first_of("\r\n \""), std::string::npos) << query;
    const std::vector<std::pair<std::string, std::string>> want = {
        {"a b&c", "x=y&z"}, {"%+~", "caf\xE9 100%"}, {"t", "line1\r\nline2 \"q\""}, {"c", "on"}, {"r", "reset"},
        {"b", "B"}};
    EXPECT_EQ(parseQsl(query), want) << query;
  }
}

// Pressing a submit button leaves out the other submit buttons, while the image input is sent in
// every row.
TEST_F(FormSubmit, SubmitButtonsAndSecondSubmission) {
  _TagFORM* f = form("");
  _TagINPUT* t = input("name=t value=v");
  _TagINPUT* s1 = input("type=submit name=s1");
  _TagINPUT* s2 = input("type=submit name=s2 value=Go");
  _TagINPUT* img = input("type=image name=i value=I");
  build->close(TAG_FORM);
  const struct {
    _TagBeh* pressed;
    const char* query;
  } rows[] = {
      {s1, "t=v&s1=submit&i=I"},
      {s2, "t=v&s2=Go&i=I"},
      // A text field or image input sends every submit pair.
      {t, "t=v&s1=submit&s2=Go&i=I"},
      {img, "t=v&s1=submit&s2=Go&i=I"},
      {s1, "t=v&s1=submit&i=I"},
  };
  // One form serves all the rows; the last repeats the first to show that the query is built
  // afresh and not added to the previous one.
  for (const auto& r : rows) {
    ASSERT_EQ(f->submit(r.pressed), 1);
    EXPECT_EQ(text(f->m_strSubmit), r.query);
  }
  // A text field that has been emptied drops out altogether and does not appear as "t=".
  type(t, "");
  f->submit(s1);
  EXPECT_EQ(text(f->m_strSubmit), "s1=submit&i=I");
}

TEST_F(FormSubmit, PostBodiesAndEmptyForms) {
  _TagFORM* empty = form("method=post");
  build->close(TAG_FORM);
  // Without fields there is nothing to send, so the result is 0 and no buffer is made.
  EXPECT_EQ(empty->submit(nullptr), 0);
  EXPECT_EQ(empty->m_pBuffer, nullptr);
  _TagFORM* f = form("method=post");
  input("type=hidden name=a value=\"1 2\"");
  input("type=hidden name=b value=2");
  build->close(TAG_FORM);
  ASSERT_EQ(f->submit(nullptr), 1);
  // Stops the test here if there is no buffer, as the next line reads through the pointer.
  ASSERT_TRUE(f->m_pBuffer);
  EXPECT_EQ(std::string(f->m_pBuffer->m_pData, static_cast<size_t>(f->m_pBuffer->m_lSize)), "a=1+2&b=2");
  f->releaseBuffer();
  EXPECT_EQ(f->m_pBuffer, nullptr);
}

TEST_F(FormSubmit, TypedTextIsReadWhole) {
  _TagFORM* f = form("");
  _TagINPUT* t = input("name=t");
  build->close(TAG_FORM);
  const std::string hundred(100, 'k');
  type(t, hundred);
  EXPECT_EQ(text(t->getValue()), hundred);
  f->submit(nullptr);
  EXPECT_EQ(text(f->m_strSubmit), "t=" + hundred);
}

TEST_F(FormSubmit, RadioGroupAndReset) {
  _TagFORM* f = form("");
  _TagINPUT* r1 = input("type=radio name=g value=1 checked");
  // The capital G is deliberate: group names are compared without regard to case, yet the query
  // uses the field's own spelling, "G=2".
  _TagINPUT* r2 = input("type=radio name=G value=2");
  _TagINPUT* r3 = input("type=radio name=g value=3");
  _TagINPUT* t = input("name=t value=start");
  _TagINPUT* c = input("type=checkbox name=c checked");
  build->close(TAG_FORM);
  _TagFORM* other = form("");
  _TagINPUT* elsewhere = input("type=radio name=g checked");
  build->close(TAG_FORM);
  // Value 3 of the control's view is its ticked state, read here and cleared by hand for the
  // checkbox further down.
  auto checked = [](_TagINPUT* in) { return zelView_GetValue(in->m_pCtrl->handle(), 3); };
  // The button is identified by its address passed as an integer. Its group mates in the same form
  // are cleared, and the "g" of the other form stays ticked.
  f->radioGroupCheck(reinterpret_cast<intptr_t>(r2));
  EXPECT_EQ(checked(r1), 0);
  EXPECT_EQ(checked(r2), 1);
  EXPECT_EQ(checked(r3), 0);
  EXPECT_EQ(checked(elsewhere), 1);
  type(t, "edited");
  zelView_SetValue(c->m_pCtrl->handle(), 3, 0);
  f->submit(nullptr);
  EXPECT_EQ(text(f->m_strSubmit), "G=2&t=edited");
  // Brings back the state given in the markup, not the one last submitted: r1 and the checkbox are
  // ticked again and the text is "start".
  f->reset();
  EXPECT_EQ(checked(r1), 1);
  EXPECT_EQ(checked(r2), 0);
  EXPECT_EQ(checked(c), 1);
  EXPECT_EQ(text(t->getValue()), "start");
  (void)other;
}

TEST_F(FormSubmit, FieldsRemovedByInnerHTMLLeaveTheForm) {
  _TagFORM* f = form("");
  _TagBeh* span = build->open(TAG_SPAN);
  input("type=hidden name=a value=1");
  _TagINPUT* t = input("name=t value=typed");
  build->close(TAG_SPAN);
  input("type=hidden name=b value=2");
  build->close(TAG_FORM);
  EXPECT_EQ(t->m_pForm, f);
  span->setInnerHTML("<b>bold</b>");
  ASSERT_EQ(f->submit(nullptr), 1);
  EXPECT_EQ(text(f->m_strSubmit), "b=2");
  // Of three fields only "b" is left, and it is now number 0 with no number 1 after it, so the
  // list has closed the gap.
  EXPECT_EQ(doc->m_formFieldList.getObjID(doc->m_formFieldList.getAt(doc->m_formFieldList.m_pFirst)), 0);
  EXPECT_EQ(doc->m_formFieldList.getIDPosition(1), nullptr);
}

TEST_F(FormSubmit, FieldsOfARemovedFormKeepWorking) {
  _TagBeh* span = build->open(TAG_SPAN);
  form("");
  build->close(TAG_SPAN);
  // The SPAN is closed but the FORM is not, so this field lies outside the SPAN and still belongs
  // to the form.
  _TagINPUT* late = input("name=late value=v");
  build->close(TAG_FORM);
  ASSERT_NE(late->m_pForm, nullptr);
  span->setInnerHTML("<b>bold</b>");
  // The field outlives its form, so its link has to be cleared or it would point to a form that
  // has gone.
  EXPECT_EQ(late->m_pForm, nullptr);
  EXPECT_EQ(doc->m_formList.m_pFirst, nullptr);
  EXPECT_EQ(text(late->getValue()), "v");
}

}  // namespace

namespace {

TEST_F(FormSubmit, AFormWhoseFieldsWentSendsNothingOfTheLastSubmission) {
  for (const char* method : {"", "method=post"}) {
    // Adds the method to any failure message, as both rounds run the same lines.
    SCOPED_TRACE(method);
    _TagFORM* f = form(method);
    _TagBeh* span = build->open(TAG_SPAN);
    input("type=hidden name=a value=1");
    build->close(TAG_SPAN);
    build->close(TAG_FORM);
    ASSERT_EQ(f->submit(nullptr), 1);
    // The query text is filled for a POST too, so both results have to be emptied by the next
    // submission.
    EXPECT_EQ(text(f->m_strSubmit), "a=1");
    span->setInnerHTML("<b>bold</b>");
    // The form itself is still in the page and only its field has gone. A return of 0 alone would
    // not be enough, as the old "a=1" could still be read from the members.
    EXPECT_EQ(f->submit(nullptr), 0);
    EXPECT_EQ(text(f->m_strSubmit), "");
    EXPECT_EQ(f->m_pBuffer, nullptr);
  }
}

}  // namespace
