// SELECT and TEXTAREA on the real toolkit controls: options shown and
// submitted, combo and list boxes, the change notifications a reset raises,
// the initial text, box sizes, multipart parts and fields removed from the
// page.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "layout/forms/Multipart.h"
#include "layout/forms/TagSELECT.h"
#include "layout/forms/TagTEXTAREA.h"
#include "layout/tests/support/FormPage.h"
#include "layout/tests/support/MultipartParts.h"
#include "toolkit/core/Event.h"
#include "toolkit/widgets/ComboBox.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/Depute.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

// The browser view's rule for a SELECT's change notification: one change
// the element caused itself is absorbed by its skip count, a change by the
// user runs the onchange script. The notification names the element by its
// number and waits, as in the view's queue, until the element is in the
// page (a SELECT reports the selection it fills before it is).
class ChangeRule : public Depute {
 public:
  void Deliver(const Event& e) override {
    if (e.msg() != zelMSG_COMBOSELCHANGE) return;
    ++changes;
    waiting.push_back(e[0]);
    take();
  }
  // Handles the notifications whose element is in the page.
  void take() {
    std::vector<intptr_t> left;
    for (intptr_t number : waiting) {
      _TagSELECT* select = nullptr;
      forEachTagFrom(root, [&](_Tag* n) {
        if (n->getBeh() && n->getBeh()->m_nNumber == number) select = dynamic_cast<_TagSELECT*>(n->getBeh());
      });
      if (!select) {
        left.push_back(number);
      } else if (select->m_nChangeSkip > 0) {
        --select->m_nChangeSkip;
      } else {
        const String& script = select->m_strOnChange;
        zel_jsProcess(context, script.data(), script.length());
      }
    }
    waiting.swap(left);
  }
  void* context = nullptr;
  _Tag* root = nullptr;
  int changes = 0;
  std::vector<intptr_t> waiting;
};

class FormLists : public FormPage {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormPage::SetUp());
    doc->m_pJSContext = &rule;
    rule.context = &rule;
    rule.root = &doc->root;
    page = new View(zelRect(0, 0, 799, 599), &rule);
    {
      WinSysLock lock;
      desktop->Add(page);
      page->setVisible(true);
    }
    doc->view.m_hWindow = static_cast<Pane*>(page);
  }
  void TearDown() override {
    FormPage::TearDown();
  }

  _TagSELECT* select(const char* attr, const char* raw) {
    auto* made = static_cast<_TagSELECT*>(build->rawField(TAG_SELECT, raw, attr));
    rule.take();
    return made;
  }
  _TagTEXTAREA* textarea(const char* attr, const char* raw) {
    return static_cast<_TagTEXTAREA*>(build->rawField(TAG_TEXTAREA, raw, attr));
  }
  // The user picks the next item of a combo box with the remote.
  static void pickNext(_TagSELECT* s) {
    auto* combo = reinterpret_cast<ComboBox*>(s->m_pCtrl->handle());
    WinSysLock lock;
    for (int key : {13, 2, 13}) combo->Deliver(Event(zelMSG_KEY, key, 0, 0, 0));
  }
  std::string submitted(_TagFORM* f) {
    f->submit(nullptr);
    return text(f->m_strSubmit);
  }
  static std::string body(const _TagFORM* f) {
    return f->m_pBuffer ? std::string(f->m_pBuffer->m_pData, static_cast<size_t>(f->m_pBuffer->m_lSize)) : "";
  }
  static std::string part(const std::string& name, const std::string& value) {
    return std::string(kMultipartDelimiter) + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
  }

  ChangeRule rule;
  View* page = nullptr;
};

const std::string kClosing = std::string(kMultipartDelimiter) + "--\r\n\r\n";

TEST_F(FormLists, SelectSubmitsItsSelectedOptions) {
  const struct {
    const char* attr;
    const char* raw;
    const char* query;
  } rows[] = {
      {"name=s", "<option>A<option selected>B", "s=B"},
      {"name=s", "<option>A<option>B", "s=A"},
      {"name=s multiple", "<option value=1>a<option value=2>b<option value=3>c", ""},
      // A chosen option's empty value is sent, as "s=".
      {"name=s", "<option selected value=\"\">A<option>B", "s="},
      {"name=s multiple size=2", "<option selected value=\"\">A<option selected value=b>B", "s=&s=b"},
      {"", "<option>A", ""},
      {"name=s", "", ""},
      {"name=\"s&amp;t\"", "<option value=\"x&amp;y\">A", "s%26t=x%26y"},
      {"name=s size=4", "<option>A<option selected>B b", "s=B+b"},
  };
  for (const auto& r : rows) {
    _TagFORM* f = form("");
    select(r.attr, r.raw);
    build->close(TAG_FORM);
    EXPECT_EQ(submitted(f), r.query) << r.attr << " " << r.raw;
  }
  // The first and third of three chosen in a multiple SELECT.
  _TagFORM* f = form("");
  _TagSELECT* s = select("name=s multiple size=2", "<option value=1>a<option value=2>b<option value=3>c");
  build->close(TAG_FORM);
  zelListBox_Select(s->m_pCtrl->handle(), 2000, 0);
  zelListBox_Select(s->m_pCtrl->handle(), 2000, 2);
  EXPECT_EQ(submitted(f), "s=1&s=3");
}

TEST_F(FormLists, OptionValuesAreEncodedInEveryForm) {
  for (const char* attr : {"", "enctype=\"\"", "enctype=multipart/form-data", "method=post"}) {
    _TagFORM* f = form(attr);
    select("name=s", "<option value=\"x&amp;y\">Both");
    textarea("name=t", "a&amp;b\r\nc");
    build->close(TAG_FORM);
    f->submit(nullptr);
    const std::string got = f->m_nMethod == kFormPost ? body(f) : text(f->m_strSubmit);
    EXPECT_EQ(got, "s=x%26y&t=a%26b%0D%0Ac") << attr;
  }
}

TEST_F(FormLists, ControlsAndBoxSizes) {
  const long xw = tw("X");
  // A drop-down holds its text beside its button.
  const long button = ComboBox::kButtonSpan;
  const struct {
    const char* attr;
    const char* raw;
    int kind;
    long width, height;
  } rows[] = {
      {"", "<option>Melon<option>Figs", 5, 6 * xw + 4 + button, lh() + 4},
      {"size=0", "<option>A", 5, 2 * xw + 4 + button, lh() + 4},
      {"size=-3", "", 5, xw + 4 + button, lh() + 4},
      {"size=4", "<option>A", 4, 2 * xw + 4, 4 * lh() + 4},
      {"multiple size=1", "<option>A", 4, 2 * xw + 4, lh() + 4},
      {"multiple", "<option>A", 4, 2 * xw + 4, lh() + 4},
  };
  for (const auto& r : rows) {
    _TagSELECT* s = select(r.attr, r.raw);
    EXPECT_EQ(s->m_lWidth, r.width) << r.attr;
    EXPECT_EQ(s->m_lHeight, r.height) << r.attr;
    const bool combo = dynamic_cast<ComboBox*>(reinterpret_cast<Pane*>(s->m_pCtrl->handle())) != nullptr;
    EXPECT_EQ(combo, r.kind == 5) << r.attr;
  }
  fw = fh = 0;
  zelWinSys_GetSystemFontSize(&fw, &fh);
  const struct {
    const char* attr;
    long width, height;
  } areas[] = {
      {"", 30L * fw + 8, 10L * fh + 5},
      {"cols=0 rows=-2", 30L * fw + 8, 10L * fh + 5},
      {"cols=4 rows=2", 4L * fw + 8, 2L * fh + 5},
      // Page numbers: a huge count is held in range, not wrapped.
      {"cols=99999999999 rows=3", (1L << 24) * fw + 8, 3L * fh + 5},
  };
  for (const auto& a : areas) {
    _TagTEXTAREA* t = textarea(a.attr, "");
    EXPECT_EQ(t->m_lWidth, a.width) << a.attr;
    EXPECT_EQ(t->m_lHeight, a.height) << a.attr;
  }
}

TEST_F(FormLists, TextareaTextResetAndReadOnly) {
  _TagFORM* f = form("");
  _TagTEXTAREA* t = textarea("name=t", "a&amp;b\r\nc");
  _TagTEXTAREA* empty = textarea("name=e readonly=TRUE wrap=OFF", "");
  _TagTEXTAREA* editable = textarea("name=r readonly", "");
  build->close(TAG_FORM);
  EXPECT_EQ(text(t->getValue()), "a&b\r\nc");
  EXPECT_EQ(submitted(f), "t=a%26b%0D%0Ac");
  zelWidget_SetText(t->m_pCtrl->handle(), std::string(100, 'k').c_str());
  zelWidget_SetText(empty->m_pCtrl->handle(), "typed");
  EXPECT_EQ(submitted(f), "t=" + std::string(100, 'k') + "&e=typed");
  f->reset();
  EXPECT_EQ(submitted(f), "t=a%26b%0D%0Ac");
  EXPECT_EQ(text(empty->getValue()), "");
  EXPECT_EQ(t->m_nWrap, _TagTEXTAREA::kWrapSoft);
  EXPECT_EQ(empty->m_nWrap, _TagTEXTAREA::kWrapOff);
  (void)editable;
}

TEST_F(FormLists, ResetChangesOfTheComboAreAbsorbedAndUserChangesRunOnchange) {
  _TagFORM* f = form("");
  _TagSELECT* s = select("name=s onchange=\"changed()\"", "<option>A<option selected>B<option>C");
  build->close(TAG_FORM);
  // The selection made while filling the combo box reported its change.
  EXPECT_EQ(rule.changes, 1);
  EXPECT_EQ(s->m_nChangeSkip, 0);
  EXPECT_TRUE(browserDouble().scripts.empty());
  pickNext(s);
  EXPECT_EQ(submitted(f), "s=C");
  EXPECT_EQ(browserDouble().scripts, std::vector<std::string>{"changed()"});
  // A reset that moves the combo box runs no script.
  f->reset();
  EXPECT_EQ(rule.changes, 3);
  EXPECT_EQ(submitted(f), "s=B");
  EXPECT_EQ(browserDouble().scripts.size(), 1u);
  // A reset that leaves it where it is raises nothing and leaves no count
  // behind to swallow the user's next change.
  f->reset();
  EXPECT_EQ(rule.changes, 3);
  EXPECT_EQ(s->m_nChangeSkip, 0);
  pickNext(s);
  EXPECT_EQ(browserDouble().scripts.size(), 2u);
}

TEST_F(FormLists, ListBoxResetRestoresTheInitialSelection) {
  _TagFORM* f = form("");
  _TagSELECT* s = select("name=s multiple", "<option selected>a<option>b<option selected>c");
  build->close(TAG_FORM);
  const zelHVIEW h = s->m_pCtrl->handle();
  zelListBox_Select(h, 2001, 0);
  zelListBox_Select(h, 2000, 1);
  EXPECT_EQ(submitted(f), "s=b&s=c");
  f->reset();
  EXPECT_EQ(submitted(f), "s=a&s=c");
}

TEST_F(FormLists, MultipartPartsOfSelectAndTextarea) {
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  _TagSELECT* s = select("name=s multiple", "<option selected>a<option>b<option selected value=\"x&amp;y\">c");
  select("name=one", "<option>1<option selected>2");
  select("name=none", "<option selected value=\"\">x");
  textarea("name=\"t\"", "line\r\n\"two\"");
  textarea("name=empty", "");
  input("type=hidden name=h value=v");
  build->close(TAG_FORM);
  size_t counted = 0;
  void* pos = f->m_fieldList.m_pFirst;
  while (pos) counted += static_cast<_TagFORMFIELD*>(f->m_fieldList.getNext(pos))->getMultipartDataSize(nullptr);
  ASSERT_EQ(f->submit(nullptr), 1);
  // The chosen option of "none" is sent with its empty value; the empty
  // TEXTAREA is left out.
  const std::string want = part("s", "a") + part("s", "x&y") + part("one", "2") + part("none", "") +
                           part("t", "line\r\n\"two\"") + part("h", "v") + kClosing;
  EXPECT_EQ(body(f), want);
  EXPECT_EQ(counted + kMultipartClosingSize, want.size());
  const std::vector<MultipartPart> parts = {{"s", "", "a"},  {"s", "", "x&y"}, {"one", "", "2"},
                                            {"none", "", ""}, {"t", "", "line\r\n\"two\""}, {"h", "", "v"}};
  EXPECT_EQ(pythonMultipartParts(root_.path(), body(f)), parts);
  (void)s;
}

TEST_F(FormLists, FieldsRemovedByInnerHTMLAreNotSubmitted) {
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  _TagBeh* span = build->open(TAG_SPAN);
  select("name=s", "<option>gone");
  textarea("name=t", "gone");
  build->close(TAG_SPAN);
  textarea("name=k", "kept");
  build->close(TAG_FORM);
  span->setInnerHTML("<b>bold</b>");
  ASSERT_EQ(f->submit(nullptr), 1);
  EXPECT_EQ(body(f), part("k", "kept") + kClosing);
  f->m_nMethod = kFormGet;
  EXPECT_EQ(submitted(f), "k=kept");
}

// "é" reaches a form as a reference (one Latin-1 byte), as the page's own
// UTF-8 bytes, or typed into a control (one Latin-1 byte): a UTF-8 page sends
// each as UTF-8, in queries and multipart bodies alike; a page without a
// character set sends the bytes as they are.
TEST_F(FormLists, SubmissionsUseThePagesCharacterSet) {
  const struct {
    long charset;
    const char *query, *ref, *raw, *typed;
  } rows[] = {
      {CHARSET_UTF8, "n%C3%A9=caf%C3%A9&r=%C3%A9&t=%C3%A9+%C3%A9&s=%C3%A9&a=%C3%A9", "\xC3\xA9", "\xC3\xA9",
       "\xC3\xA9"},
      {CHARSET_UNKNOWN, "n%E9=caf%E9&r=%C3%A9&t=%E9+%C3%A9&s=%E9&a=%E9", "\xE9", "\xC3\xA9", "\xE9"},
  };
  for (const auto& r : rows) {
    doc->m_metaInfo.m_nCharset = r.charset;
    _TagFORM* f = form("");
    input("type=hidden name=n&eacute; value=caf&#233;");
    input("type=hidden name=r value=\"\xC3\xA9\"");
    _TagINPUT* t = input("name=t");
    type(t, "\xE9 \xC3\xA9");
    select("name=s", "<option selected value=&eacute;>e");
    _TagTEXTAREA* a = textarea("name=a", "x");
    zelWidget_SetText(a->m_pCtrl->handle(), "\xE9");
    build->close(TAG_FORM);
    EXPECT_EQ(submitted(f), r.query) << r.charset;
    f->m_nMethod = kFormPost;
    f->m_nEnctype = kEncMultipart;
    ASSERT_EQ(f->submit(nullptr), 1);
    EXPECT_EQ(body(f), part(std::string("n") + r.ref, std::string("caf") + r.ref) + part("r", r.raw) +
                           part("t", std::string(r.typed) + " " + r.raw) + part("s", r.ref) + part("a", r.typed) +
                           kClosing)
        << r.charset;
    EXPECT_EQ(f->m_pBuffer->m_lSize, f->m_pBuffer->m_lCapacity) << "size pass and bytes written differ";
  }
}

TEST_F(FormLists, LaidOutAsOneBoxOnTheLine) {
  _TagSELECT* s = select("name=s", "<option>Melon<option>Figs");
  build->text("after");
  doc->layoutPage(640);
  EXPECT_EQ(s->m_lX, 0);
  EXPECT_GE(s->m_lY, 0);
  EXPECT_EQ(s->m_lCtrlX, -100);
  EXPECT_EQ(s->moveCtrl(10, 20), 1);
  EXPECT_EQ(s->m_pCtrl->m_lLeft, 10 + s->m_lX + 2);
  EXPECT_EQ(s->m_pCtrl->m_lTop, 20 + s->m_lY + 2);
  EXPECT_EQ(s->getContentMinWidth(3), s->m_lWidth);
  EXPECT_EQ(s->getContentMaxWidth(3), s->m_lWidth);
  EXPECT_TRUE(s->m_dataList.m_pFirst == nullptr);
}

}  // namespace
