// The toolkit's promises on Qt 6, shown on the real main window under the
// offscreen platform: start-up, focus and selection, the route of a
// keystroke, the setter rule, pasting, bad input and the error box.
//
// The process runs under a locale whose decimal point is a comma (see
// CMakeLists.txt); every test runs under both separators.
#include "toolkit/window.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <gtest/gtest.h>
#include <langinfo.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/Unit1.h"
#include "toolkit/qt/testing.h"
#include "toolkit/rules.h"

namespace {

using main_window::kEdit_mil;
using main_window::kEdit_mm;
using main_window::TForm1;

toolkit::Application* g_application = nullptr;
// The user's locale as main() sets it: a decimal comma.
constexpr char kCommaLocale[] = "de_DE.UTF-8";
constexpr int kMm = kEdit_mm;
constexpr int kMil = kEdit_mil;

// One key as a user presses it: press and release, with the text the
// platform reports.
struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text = QString();
};

Key CharacterKey(QChar character) {
  Qt::Key key = Qt::Key_unknown;
  if (character.isDigit()) key = static_cast<Qt::Key>(Qt::Key_0 + character.digitValue());
  if (character >= u'a' && character <= u'z') {
    key = static_cast<Qt::Key>(Qt::Key_A + (character.unicode() - u'a'));
  }
  if (character == u'.') key = Qt::Key_Period;
  if (character == u',') key = Qt::Key_Comma;
  if (character == u'-') key = Qt::Key_Minus;
  if (character == u'e') key = Qt::Key_E;
  return Key{key, Qt::NoModifier, QString(character)};
}

// Logs every event of the window, then hands it to the form, or to a
// replacement that a test puts in.
class Recorder final : public toolkit::WindowEvents {
 public:
  Recorder(TForm1& form, std::vector<std::string>& log) : form_(form), log_(log) {}

  void KeyDown(std::uint16_t& key) override {
    log_.push_back("down " + std::to_string(key));
    if (on_key_down) {
      on_key_down(key);
    } else {
      form_.KeyDown(key);
    }
  }
  void KeyPress(int field, char& key) override {
    log_.push_back(Name(field) + " press " + std::to_string(static_cast<unsigned char>(key)));
    if (on_key_press) {
      on_key_press(field, key);
    } else {
      form_.KeyPress(field, key);
    }
  }
  void Changed(int field) override {
    log_.push_back(Name(field) + " change");
    if (on_change) {
      on_change(field);
    } else {
      form_.Changed(field);
    }
  }
  void Entered(int field) override {
    log_.push_back(Name(field) + " enter");
    form_.Entered(field);
  }
  void RegionalSettingsChanged() override { form_.RegionalSettingsChanged(); }

  static std::string Name(int field) { return field == kMm ? "mm" : "mil"; }

  std::function<void(std::uint16_t&)> on_key_down;
  std::function<void(int, char&)> on_key_press;
  std::function<void(int)> on_change;

 private:
  TForm1& form_;
  std::vector<std::string>& log_;
};

class WindowTest : public testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    // The form takes the user's separator when it is created.
    setenv("LC_ALL", GetParam() == ',' ? kCommaLocale : "C", 1);
    form = std::make_unique<TForm1>(*g_application);
    ASSERT_EQ(form->DecimalSeparator(), GetParam());
    recorder = std::make_unique<Recorder>(*form, log);
    toolkit::testing::Observe(form->window(), *recorder);
    toolkit::testing::Show(form->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  // A new window, as the program opens it.
  void Restart() {
    form.reset();
    SetUp();
  }

  void TearDown() override {
    form.reset();
    toolkit::testing::ForgetEndRequest(*g_application);
    setenv("LC_ALL", kCommaLocale, 1);
    QApplication::clipboard()->clear();
  }

  // Texts below use "." for the decimal separator.
  std::string S(std::string text) const {
    for (char& c : text) {
      if (c == '.') c = GetParam();
    }
    return text;
  }
  QString Q(const std::string& text) const { return QString::fromStdString(S(text)); }

  QWidget* Window() const { return toolkit::testing::WidgetOf(form->window()); }
  QLineEdit* Widget(int field) const {
    return toolkit::testing::FieldWidget(form->window(), field);
  }
  std::string Text(int field) const { return form->window().Text(field); }
  void SetText(int field, std::string_view text) { form->window().SetText(field, text); }
  // The selection in characters of the text.
  int SelStart(int field) const {
    const int start = Widget(field)->selectionStart();
    return start >= 0 ? start : Widget(field)->cursorPosition();
  }
  int SelLength(int field) const { return Widget(field)->selectionLength(); }
  int ActiveField() const { return toolkit::testing::ActiveField(form->window()); }
  bool EndRequested() const { return toolkit::testing::EndRequested(*g_application); }

  void Press(const Key& key) {
    QTest::sendKeyEvent(QTest::Click, Window()->windowHandle(), key.key, key.text, key.modifiers);
  }
  void Type(const std::string& text) {
    for (const QChar character : QString::fromStdString(text)) Press(CharacterKey(character));
  }
  void Paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    Press(Key{Qt::Key_V, Qt::ControlModifier});
  }
  int Focused() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == Widget(kMm)) return kMm;
    if (focus == Widget(kMil)) return kMil;
    return -1;
  }
  bool WhollySelected(int field) const {
    return SelStart(field) == 0 && SelLength(field) == Widget(field)->text().size() &&
           SelLength(field) > 0;
  }
  // Opens the field's context menu as the menu key does and triggers its
  // entry whose text starts with entry ("&Paste", "&Undo"), in the user's
  // language. The entry must be enabled, unless if_enabled: then a disabled
  // one is left alone, as a user's click on it does nothing.
  void ChooseFromContextMenu(int edit, const char* entry, bool if_enabled = false) {
    QLineEdit* widget = Widget(edit);
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    const auto chosen = std::find_if(actions.begin(), actions.end(), [&](const QAction* action) {
      return action->text().startsWith(QLineEdit::tr(entry));
    });
    ASSERT_NE(chosen, actions.end());
    if (!if_enabled) {
      EXPECT_TRUE((*chosen)->isEnabled()) << entry;
    }
    if ((*chosen)->isEnabled()) (*chosen)->trigger();
    menu->close();
    // The offscreen platform does not give the activation back to the window
    // that the menu came from, as a desktop does.
    Window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
  }
  void EnterMil() {
    Press(Key{Qt::Key_Tab});
    ASSERT_EQ(Focused(), kMil);
    log.clear();
  }

  std::vector<std::string> log;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<Recorder> recorder;
};

using Log = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Separators, WindowTest, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return info.param == '.' ? std::string("Point") : "Comma";
                         });

TEST_P(WindowTest, StartUp) {
  EXPECT_EQ(Focused(), kMm);
  EXPECT_EQ(ActiveField(), kMm);
  EXPECT_EQ(Text(kMm), S("2.54"));
  EXPECT_TRUE(WhollySelected(kMm));
  EXPECT_EQ(Text(kMil), S("100.00"));
  EXPECT_TRUE(form->SourceIsMm());
  // The first activation runs Edit_mmEnter once; its result equals the text
  // shown, so nothing changes.
  EXPECT_EQ(log, Log{"mm enter"});
}

// Event lists and the texts they leave, as a user types them into Edit_mm.
// Each row starts from the seed text, wholly selected.
TEST_P(WindowTest, Typing) {
  struct Row {
    const char* name;
    std::vector<Key> keys;
    const char* mm;
    const char* mil;
  };
  const auto typed = [](const char* text) {
    std::vector<Key> keys;
    for (const QChar c : QString(text)) keys.push_back(CharacterKey(c));
    return keys;
  };
  const Key backspace{Qt::Key_Backspace};
  const Row rows[] = {
      {"replaces the selection", typed("5"), "5", "196.85"},
      {"there and back again", {CharacterKey('1'), backspace}, "", "mm hiba!"},
      {"minus first", typed("-1"), "-1", "-39.37"},
      {"point key", typed("1.5"), "1.5", "59.06"},
      {"comma key", typed("1,5"), "1.5", "59.06"},
      {"keypad decimal key giving a point",
       {CharacterKey('1'), Key{Qt::Key_Period, Qt::KeypadModifier, "."}, CharacterKey('5')},
       "1.5",
       "59.06"},
      {"keypad decimal key giving a comma",
       {CharacterKey('1'), Key{Qt::Key_Comma, Qt::KeypadModifier, ","}, CharacterKey('5')},
       "1.5",
       "59.06"},
      {"exponent", typed("1e5"), "1e5", "3937007.87"},
      {"letters", typed("12a"), "12a", "mm hiba!"},
      {"Enter changes nothing", {CharacterKey('7'), Key{Qt::Key_Return}}, "7", "275.59"},
      {"undo restores the text before",
       {CharacterKey('5'), Key{Qt::Key_Z, Qt::ControlModifier}},
       "2.54",
       "100.00"},
      {"non-ASCII",
       {Key{Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xC3\xA9\xE2\x82\xAC")}},
       "\xC3\xA9\xE2\x82\xAC",
       "mm hiba!"},
      // Alt with a key types nothing, as in the system's edit field; AltGr
      // still types, as X11 reports it (GroupSwitchModifier, without Alt)
      // and as Ctrl+Alt where a platform reports it so.
      {"Alt+B types nothing", {Key{Qt::Key_B, Qt::AltModifier, "b"}}, "2.54", "100.00"},
      {"Alt+Shift+1 types nothing",
       {Key{Qt::Key_Exclam, Qt::AltModifier | Qt::ShiftModifier, "!"}},
       "2.54",
       "100.00"},
      {"AltGr+Q types @", {Key{Qt::Key_At, Qt::GroupSwitchModifier, "@"}}, "@", "mm hiba!"},
      {"AltGr+E types the euro sign",
       {CharacterKey('1'), Key{Qt::Key_unknown, Qt::GroupSwitchModifier, "\u20AC"}},
       "1\xE2\x82\xAC",
       "mm hiba!"},
      {"Ctrl+Alt as AltGr",
       {Key{Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@"}},
       "@",
       "mm hiba!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetText(kMm, S("2.54"));
    Widget(kMm)->selectAll();
    for (const Key& key : row.keys) Press(key);
    EXPECT_EQ(Text(kMm), S(row.mm));
    EXPECT_EQ(Text(kMil), S(row.mil));
  }
}

TEST_P(WindowTest, KeyRoute) {
  // What the window's key-down and the field's character events see for each
  // key, and in which order. Keys other than Escape have one code, 255.
  struct Row {
    const char* name;
    Key key;
    Log events;
  };
  const Row rows[] = {
      {"digit", CharacterKey('5'), {"down 255", "mm press 53", "mm change", "mil change"}},
      {"Enter", Key{Qt::Key_Return}, {"down 255", "mm press 13"}},
      {"keypad Enter", Key{Qt::Key_Enter, Qt::KeypadModifier}, {"down 255", "mm press 13"}},
      {"Backspace", Key{Qt::Key_Backspace}, {"down 255", "mm press 8", "mm change", "mil change"}},
      {"Delete has no character", Key{Qt::Key_Delete}, {"down 255", "mm change", "mil change"}},
      {"Left has no character", Key{Qt::Key_Left}, {"down 255"}},
      {"Ctrl+A", Key{Qt::Key_A, Qt::ControlModifier}, {"down 255", "down 255", "mm press 1"}},
      {"Ctrl+] types the ASCII control character",
       Key{Qt::Key_BracketRight, Qt::ControlModifier},
       {"down 255", "down 255", "mm press 29"}},
      {"Ctrl+Enter types a line feed",
       Key{Qt::Key_Return, Qt::ControlModifier},
       {"down 255", "down 255", "mm press 10"}},
      {"Ctrl+Backspace types DEL and deletes",
       Key{Qt::Key_Backspace, Qt::ControlModifier},
       {"down 255", "down 255", "mm press 127", "mm change", "mil change"}},
      {"Ctrl+Escape has no character",
       Key{Qt::Key_Escape, Qt::ControlModifier},
       {"down 255", "down 27"}},
      {"Alt held", Key{Qt::Key_Home, Qt::AltModifier}, {"down 255", "down 255"}},
      {"Alt with a letter has no character",
       Key{Qt::Key_B, Qt::AltModifier, "b"},
       {"down 255", "down 255"}},
      {"Alt+Backspace has no character",
       Key{Qt::Key_Backspace, Qt::AltModifier},
       {"down 255", "down 255"}},
      {"AltGr with a letter has its character",
       Key{Qt::Key_At, Qt::GroupSwitchModifier, "@"},
       {"down 255", "mm press 64", "mm change", "mil change"}},
      {"keypad decimal",
       Key{Qt::Key_Period, Qt::KeypadModifier, "."},
       {"down 255", "mm press 46", "mm change", "mil change"}},
      {"Ctrl+Tab reaches the form",
       Key{Qt::Key_Tab, Qt::ControlModifier},
       {"down 255", "down 255"}},
      {"Escape", Key{Qt::Key_Escape}, {"down 27", "mm press 27"}},
      {"Tab does not", Key{Qt::Key_Tab}, {"mil enter"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Widget(kMm)->setFocus();
    Widget(kMm)->setText(Q("2.54"));
    Widget(kMm)->selectAll();
    log.clear();
    Press(row.key);
    EXPECT_EQ(log, row.events);
  }
}

TEST_P(WindowTest, TabAndShiftTabMoveTheFocusAndSelectTheWholeText) {
  struct Row {
    Key key;
    int to;
    Log events;
  };
  // Shift's own key-down reaches the form; the Tab key does not.
  const Row rows[] = {
      {Key{Qt::Key_Tab}, kMil, {"mil enter"}},
      {Key{Qt::Key_Tab}, kMm, {"mm enter"}},
      {Key{Qt::Key_Backtab, Qt::ShiftModifier}, kMil, {"down 255", "mil enter"}},
      {Key{Qt::Key_Backtab, Qt::ShiftModifier}, kMm, {"down 255", "mm enter"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.events.back());
    Widget(Focused())->setCursorPosition(1);  // a caret inside the text, nothing selected
    log.clear();
    Press(row.key);
    EXPECT_EQ(Focused(), row.to);
    EXPECT_TRUE(WhollySelected(row.to));
    EXPECT_EQ(log, row.events);
  }
}

TEST_P(WindowTest, EnteringByMouse) {
  QLineEdit* mil = Widget(kMil);
  const QPoint inside(100, 37);
  // A left click puts the caret at the click and selects nothing.
  QTest::mouseClick(mil, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(Focused(), kMil);
  EXPECT_EQ(SelLength(kMil), 0);
  EXPECT_EQ(mil->cursorPosition(), mil->cursorPositionAt(inside));
  EXPECT_EQ(log, (Log{"mm enter", "mil enter"}));
  // A click into the field that has the focus enters nothing.
  log.clear();
  QTest::mouseClick(mil, Qt::LeftButton, Qt::NoModifier, QPoint(10, 37));
  EXPECT_TRUE(log.empty());

  // A right click selects the whole text and enters, then the context menu
  // opens; Escape closes only the menu, and its closing enters nothing.
  log.clear();
  QTest::mouseClick(Window()->windowHandle(), Qt::RightButton, Qt::NoModifier,
                    Widget(kMm)->geometry().center());
  EXPECT_EQ(ActiveField(), kMm);
  EXPECT_TRUE(WhollySelected(kMm));
  EXPECT_EQ(log, Log{"mm enter"});
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }))
      << "the context menu stayed open";
  EXPECT_EQ(Focused(), kMm);
  EXPECT_EQ(log, Log{"mm enter"});
  EXPECT_FALSE(EndRequested());
}

TEST_P(WindowTest, ReactivationEntersNothing) {
  EnterMil();
  Type("3937");
  EXPECT_EQ(Text(kMm), S("100.00"));
  Widget(kMil)->setSelection(1, 2);
  log.clear();

  // A menu opens and closes: the field gets a new focus-in.
  QMenu menu(Window());
  menu.addAction("x");
  QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
  menu.exec(Window()->mapToGlobal(QPoint(5, 5)));
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  // The user works in another window and comes back.
  QWidget other;
  other.setGeometry(0, 0, 50, 50);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  toolkit::testing::Show(form->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));

  EXPECT_EQ(Focused(), kMil);
  EXPECT_EQ(Text(kMil), "3937");
  EXPECT_EQ(Text(kMm), S("100.00"));
  EXPECT_EQ(SelStart(kMil), 1);
  EXPECT_EQ(SelLength(kMil), 2);
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_P(WindowTest, EscapeEndsWithOrWithoutShift) {
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    toolkit::testing::ForgetEndRequest(*g_application);
    Press(Key{Qt::Key_Escape, modifiers});
    EXPECT_TRUE(EndRequested());
    EXPECT_EQ(Text(kMm), S("2.54"));
  }
}

TEST_P(WindowTest, ClosingTheMainFormEnds) {
  Window()->close();
  EXPECT_TRUE(EndRequested());
}

TEST_P(WindowTest, KeyDownCanWithholdTheKeyButNotItsCharacter) {
  recorder->on_key_down = [](std::uint16_t& key) { key = 0; };
  Widget(kMm)->setCursorPosition(0);
  Press(Key{Qt::Key_Delete});
  EXPECT_EQ(Text(kMm), S("2.54"));
  Press(CharacterKey('7'));
  EXPECT_EQ(Text(kMm), S("72.54"));
}

TEST_P(WindowTest, KeyPressReplacesTheCharacter) {
  struct Row {
    const char* name;
    Key key;
    char replacement;
    const char* text;  // Edit_mm holds "12" with the caret at its end before the key
  };
  const Row rows[] = {
      {"another character", CharacterKey('x'), '3', "123"},
      {"0 ignores it", CharacterKey('x'), '\0', "12"},
      {"Backspace", CharacterKey('x'), '\b', "1"},
      {"an ignored Backspace", Key{Qt::Key_Backspace}, '\0', "12"},
      {"an ignored Ctrl+V", Key{Qt::Key_V, Qt::ControlModifier}, '\0', "12"},
      {"Ctrl+V from a letter", CharacterKey('x'), '\x16', "12pasted"},
      {"a Latin-1 letter", CharacterKey('x'), '\xE9', "12\xC3\xA9"},
      {"DEL deletes the word before the caret", CharacterKey('x'), '\x7F', ""},
      {"Enter changes nothing", CharacterKey('x'), '\r', "12"},
      {"Ctrl+U, which the field does not act on", CharacterKey('x'), '\x15', "12"},
  };
  QApplication::clipboard()->setText("pasted");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetText(kMm, "12");
    Widget(kMm)->end(false);
    recorder->on_key_press = [&row](int, char& key) { key = row.replacement; };
    Press(row.key);
    EXPECT_EQ(Text(kMm), row.text);
  }
}

TEST_P(WindowTest, InputMethodTextTakesTheCharacterRoute) {
  QInputMethodEvent event;
  event.setCommitString(",");
  QApplication::sendEvent(Widget(kMm), &event);
  EXPECT_EQ(Text(kMm), S("."));
  EXPECT_EQ(log, (Log{"mm enter", "mm press 44", "mm change", "mil change"}));
  EXPECT_EQ(Text(kMil), S(".00"));
}

TEST_P(WindowTest, PasteRaisesOneChangeAndNoCharacters) {
  const QString other_separator = GetParam() == '.' ? "1,5" : "1.5";
  log.clear();
  Paste(other_separator);
  EXPECT_EQ(Text(kMm), other_separator.toStdString());
  EXPECT_EQ(Text(kMil), "mm hiba!");
  EXPECT_EQ(log, (Log{"down 255", "down 255", "mm press 22", "mm change", "mil change"}));
}

// Entering a field re-derives the other field from the rounded value and
// replaces its text; Undo in that field brings the replaced text back and
// converts it again, from the keyboard or from the context menu.
TEST_P(WindowTest, UndoBringsBackATextThatAConversionReplaced) {
  struct Row {
    const char* name;
    const char* typed_into_mm;
    std::vector<Key> moves;  // after typing, before the undo
    int undone_in;
    const char* before_mm;  // both texts just before the undo
    const char* before_mil;
    const char* mm;  // and after it
    const char* mil;
  };
  const Key tab{Qt::Key_Tab};
  const Key back_tab{Qt::Key_Backtab, Qt::ShiftModifier};
  const Row rows[] = {
      {"millimetres that entering the mil field rounded",
       "0.001",
       {tab, back_tab},
       kMm,
       ".00",
       ".00",
       "0.001",
       ".04"},
      {"the mil text before the last conversion",
       "10",
       {tab},
       kMil,
       "10.00",
       "393.70",
       "1.00",
       "39.37"},
  };
  const std::pair<const char*, std::function<void(int)>> ways[] = {
      {"Ctrl+Z",
       [&](int) {
         Press(Key{Qt::Key_Z, Qt::ControlModifier});
       }},
      {"the context menu", [&](int edit) { ChooseFromContextMenu(edit, "&Undo"); }},
  };
  for (const auto& [way, undo] : ways) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(way) + ", " + row.name);
      Widget(kMm)->setFocus();
      Widget(kMm)->selectAll();
      Type(S(row.typed_into_mm));
      for (const Key& key : row.moves) Press(key);
      const int undone = row.undone_in;
      ASSERT_EQ(Focused(), undone);
      EXPECT_EQ(Text(kMm), S(row.before_mm));
      EXPECT_EQ(Text(kMil), S(row.before_mil));
      log.clear();
      undo(undone);
      EXPECT_EQ(Text(kMm), S(row.mm));
      EXPECT_EQ(Text(kMil), S(row.mil));
      // The restored text raises one change and no character event, and the
      // conversion that follows replaces the other field once.
      const std::string field = undone == kMm ? "mm" : "mil";
      const std::string other = undone == kMm ? "mil" : "mm";
      EXPECT_EQ(std::count(log.begin(), log.end(), field + " change"), 1);
      EXPECT_EQ(std::count(log.begin(), log.end(), other + " change"), 1);
      EXPECT_EQ(std::count_if(log.begin(), log.end(),
                              [&](const std::string& entry) {
                                return entry.starts_with(field + " press") &&
                                       entry != field + " press 26";
                              }),
                0);
    }
  }
}

// The system's single-line edit field takes a pasted or dropped text up to its
// first line break; a NUL would end the text. "2.54\n" from a terminal must
// not leave an invisible line break behind that makes the text unreadable.
TEST_P(WindowTest, APasteOrADropTakesTheTextUpToItsFirstLineBreakOrNul) {
  struct Row {
    const char* name;
    QString offered;
    QString taken;
  };
  const Row rows[] = {
      {"a line copied from a terminal", "2.54\n", "2.54"},
      {"a spreadsheet cell", "2.54\r\n", "2.54"},
      {"two lines", "12\n34", "12"},
      {"a NUL", QString::fromUtf8("2.54\0abc", 8), "2.54"},
      {"a line break first", "\n2.54", ""},
      {"one line", "2.54", "2.54"},
  };
  QLineEdit* mm = Widget(kMm);
  const auto context_menu_paste = [&](const QString& text) {
    QApplication::clipboard()->setText(text);
    ChooseFromContextMenu(kMm, "&Paste");
  };
  const auto drop = [&](const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mm, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mm, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mm, &drop);
  };
  const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
      {"Ctrl+V", [&](const QString& text) { Paste(text); }},
      {"Shift+Insert",
       [&](const QString& text) {
         QApplication::clipboard()->setText(text);
         Press(Key{Qt::Key_Insert, Qt::ShiftModifier});
       }},
      {"the context menu", context_menu_paste},
      {"a drop", drop},
  };
  for (const auto& [way, offer] : ways) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(way) + ", " + row.name);
      mm->selectAll();
      Press(Key{Qt::Key_Delete});
      ASSERT_EQ(Text(kMm), "");
      log.clear();
      offer(row.offered);
      EXPECT_EQ(mm->text(), row.taken);
      // One change for a paste, none where nothing was inserted.
      EXPECT_EQ(std::count(log.begin(), log.end(), "mm change"), row.taken.isEmpty() ? 0 : 1);
    }
  }
}

// A tooltip's text as plain text, its line breaks taken out.
std::string ToolTipShown(const QWidget* widget) {
  const QString tip = widget->toolTip();
  QString plain =
      Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
  plain.remove(u'\n').remove(QChar::LineSeparator).remove(QChar::ParagraphSeparator);
  return plain.toStdString();
}

// While a field's text is too wide for the field even in the smallest size of
// its font, part of it is out of sight: the field's tooltip shows the whole
// text. While it fits there is none. The tooltip follows every change of the
// text, whether typed or set by a conversion, and of the field's font and
// size.
TEST_P(WindowTest, ATooltipShowsAWholeTextThatIsCutEvenAtTheSmallestSize) {
  QLineEdit* mm = Widget(kMm);
  QLineEdit* mil = Widget(kMil);
  const auto shown = [](QLineEdit* widget) { return ToolTipShown(widget); };
  // Texts wider than the whole field in a third of the stored size.
  const auto wider = [](QLineEdit* widget) {
    QFont third = widget->font();
    third.setPixelSize(64 / 3);
    return QFontMetrics(third).horizontalAdvance(widget->text()) > widget->width();
  };
  EXPECT_EQ(shown(mm), "");
  EXPECT_EQ(shown(mil), "");

  // A long text set by a conversion (no result of the converter is so long).
  const std::string set(60, '3');
  SetText(kMil, set);
  ASSERT_TRUE(wider(mil)) << Text(kMil);
  EXPECT_EQ(shown(mil), set);
  EXPECT_EQ(shown(mm), "");
  SetText(kMil, "3");
  EXPECT_EQ(shown(mil), "");

  // Typed by the user, then deleted again.
  std::string typed(50, '7');
  typed[0] = '1';
  SetText(kMm, "1");
  mm->end(false);
  Type(typed.substr(1));
  ASSERT_TRUE(wider(mm));
  EXPECT_EQ(shown(mm), typed);
  for (int i = 0; i < 40; ++i) Press(Key{Qt::Key_Backspace});
  EXPECT_EQ(shown(mm), "");

  // Markup is shown as it was typed.
  const std::string markup = "<b>" + std::string(60, '9') + "</b>";
  SetText(kMil, markup);
  EXPECT_EQ(shown(mil), markup);

  // A smaller font given to the field, or a wider field, makes a text fit;
  // back, it does not.
  QFont font = mil->font();
  font.setPixelSize(64);
  QFont small = font;
  small.setPixelSize(4);
  mil->setFont(small);
  EXPECT_EQ(shown(mil), "");
  mil->setFont(font);
  EXPECT_EQ(shown(mil), markup);
  const QRect geometry = mil->geometry();
  mil->setGeometry(geometry.adjusted(0, 0, 2000, 0));
  EXPECT_EQ(shown(mil), "");
  mil->setGeometry(geometry);
  EXPECT_EQ(shown(mil), markup);
}

// A tooltip shows a long text cut after a few hundred characters, with the
// whole length, in lines no wider than the screen: a pasted page of digits
// has no blank to break its lines at.
TEST_P(WindowTest, ATooltipOfALongTextIsCutAndFitsTheScreen) {
  QLineEdit* mm = Widget(kMm);
  Paste(QString(100000, u'7'));
  ASSERT_EQ(Text(kMm).size(), 100000u);
  std::string cut(300, '7');
  cut += "\xE2\x80\xA6 (100000 characters)";
  EXPECT_EQ(ToolTipShown(mm), cut);

  // The tooltip as it is shown.
  const QRect screen = mm->screen()->availableGeometry();
  QToolTip::showText(mm->mapToGlobal(QPoint(5, 5)), mm->toolTip(), mm);
  QWidget* label = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) label = widget;
  }
  ASSERT_NE(label, nullptr);
  EXPECT_LE(label->width(), screen.width());
  EXPECT_GT(label->height(), 2 * QFontMetrics(QToolTip::font()).height()) << "not wrapped";
  QToolTip::hideText();
}

// The columns of an image from the first to the last that hold a pixel of
// the ink colour or a blend of it with the background: nearer to the ink than
// to the background and to black (a field's frame).
struct InkColumns {
  int first = -1;
  int last = -1;
  int Width() const { return last - first; }
};
InkColumns InkOf(const QImage& image, const QRect& area, const QColor& ink,
                 const QColor& background) {
  const auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  InkColumns columns;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const QColor pixel = image.pixelColor(x, y);
      const int to_ink = distance(pixel, ink);
      if (to_ink < distance(pixel, background) && to_ink < distance(pixel, Qt::black)) {
        if (columns.first < 0) columns.first = x;
        columns.last = x;
        break;
      }
    }
  }
  return columns;
}

// Whether the field shows its whole text: its ink on the screen spans as
// many columns as the text drawn alone in the field's font and colours, and
// stays inside the field.
testing::AssertionResult ShowsWholeText(QLineEdit* field) {
  const QColor ink = field->palette().color(QPalette::Text);
  const QColor background = field->palette().color(QPalette::Base);
  const QImage drawn = field->grab().toImage();
  const InkColumns shown = InkOf(drawn, drawn.rect(), ink, background);
  const QFontMetrics metrics(field->font());
  QImage alone(metrics.horizontalAdvance(field->text()) + 40, metrics.height() + 4,
               QImage::Format_ARGB32);
  alone.fill(background);
  {
    QPainter painter(&alone);
    painter.setFont(field->font());
    painter.setPen(ink);
    painter.drawText(QPoint(20, metrics.ascent() + 2), field->text());
  }
  const InkColumns whole = InkOf(alone, alone.rect(), ink, background);
  // The caret, one pixel wide, may follow the text.
  if (shown.first > 0 && shown.last < field->width() - 1 && shown.Width() >= whole.Width() &&
      shown.Width() <= whole.Width() + 3) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << field->text().toStdString() << " in " << field->font().pixelSize()
         << " pixels: ink from " << shown.first << " to " << shown.last << " in a field "
         << field->width() << " wide, alone " << whole.Width() << " wide";
}

// A text wider than the field is drawn in a smaller size of the field's font,
// just small enough to show every character; a text that fits again goes
// back to the stored size. The caret and the selection stay where they were.
TEST_P(WindowTest, AWideTextIsDrawnSmallerToShowEveryCharacter) {
  QLineEdit* mm = Widget(kMm);
  QLineEdit* mil = Widget(kMil);
  constexpr int kStored = 64;
  EXPECT_EQ(mm->font().pixelSize(), kStored);
  EXPECT_EQ(mil->font().pixelSize(), kStored);
  EXPECT_TRUE(ShowsWholeText(mil));
  mm->deselect();
  EXPECT_TRUE(ShowsWholeText(mm));

  struct Row {
    const char* mm;
    const char* mil;
  };
  const Row rows[] = {
      {"10000", "393700.79"},
      {"1e7", "393700787.40"},
      {"1e20", "3.93700787401575E21"},
      {"-1e21", "-3.93700787401575E22"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mm);
    mm->selectAll();
    Type(row.mm);
    ASSERT_EQ(Text(kMil), S(row.mil));
    EXPECT_LT(mil->font().pixelSize(), kStored);
    EXPECT_TRUE(ShowsWholeText(mil));
    EXPECT_EQ(ToolTipShown(mil), "");
    // Just small enough: one pixel more would not fit.
    QFont larger = mil->font();
    larger.setPixelSize(larger.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(larger).horizontalAdvance(mil->text()) + 1,
              mil->width() - 2 * mil->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4);
    // The label keeps its font; the field its height.
    EXPECT_EQ(toolkit::testing::LabelWidget(form->window(), kMil)->font().pixelSize(), 32);
    EXPECT_EQ(mil->height(), 75);
  }

  // The field being typed in, with its caret after the last character.
  mm->selectAll();
  Type("1234567890123");
  EXPECT_LT(mm->font().pixelSize(), kStored);
  EXPECT_EQ(mm->cursorPosition(), 13);
  EXPECT_TRUE(ShowsWholeText(mm));
  // A digit typed in the middle: the caret stays after it.
  mm->setCursorPosition(2);
  const int before = mm->font().pixelSize();
  Type("4");
  EXPECT_LT(mm->font().pixelSize(), before);
  EXPECT_EQ(mm->cursorPosition(), 3);
  // A narrower field: the selection stays.
  mm->setSelection(4, 3);
  const QRect geometry = mm->geometry();
  mm->setGeometry(geometry.adjusted(0, 0, -60, 0));
  EXPECT_LT(mm->font().pixelSize(), before);
  EXPECT_EQ(mm->selectionStart(), 4);
  EXPECT_EQ(mm->selectedText(), "456");
  EXPECT_TRUE(ShowsWholeText(mm));
  mm->setGeometry(geometry);

  // The seed's texts again: the stored size.
  mm->selectAll();
  Type(S("2.54"));
  EXPECT_EQ(Text(kMil), S("100.00"));
  EXPECT_EQ(mm->font().pixelSize(), kStored);
  EXPECT_EQ(mil->font().pixelSize(), kStored);
}

// Whether the field shows ink of its text colour above its middle row
// (where digits reach up, and the dots of an ellipsis do not) in the columns
// from left to right.
bool InkAboveTheMiddle(QLineEdit* field, int left, int right) {
  const QImage drawn = field->grab().toImage();
  const QRect upper(left, 0, right - left + 1, field->height() / 2);
  return InkOf(drawn, upper, field->palette().color(QPalette::Text),
               field->palette().color(QPalette::Base))
             .first >= 0;
}

// A text too wide even at the smallest size is cut: an ellipsis covers each
// edge where the text goes on out of sight, in place of the digits cut
// there.
TEST_P(WindowTest, ACutTextShowsAnEllipsisAtTheCutEdge) {
  QLineEdit* mil = Widget(kMil);
  const int width = mil->width();
  // The edges' last 12 columns: wider than a digit at the smallest size.
  const auto high_at_left = [&] { return InkAboveTheMiddle(mil, 0, 11); };
  const auto high_at_right = [&] { return InkAboveTheMiddle(mil, width - 12, width - 1); };
  SetText(kMil, std::string(80, '1'));
  ASSERT_EQ(mil->cursorPosition(), 0);
  EXPECT_TRUE(high_at_left());
  EXPECT_FALSE(high_at_right()) << "no ellipsis where the end is cut";
  mil->end(false);
  EXPECT_FALSE(high_at_left()) << "no ellipsis where the start is cut";
  EXPECT_TRUE(high_at_right());
  // A text that fits shows its start with the caret at its end.
  SetText(kMil, std::string(20, '1'));
  mil->end(false);
  EXPECT_TRUE(high_at_left());
}

TEST_P(WindowTest, SetTextWithTheSameTextDoesNothing) {
  QLineEdit* mm = Widget(kMm);
  Type("25");
  mm->setSelection(1, 1);
  log.clear();
  SetText(kMm, "25");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mm->selectionStart(), 1);
  EXPECT_EQ(mm->selectionLength(), 1);
  EXPECT_TRUE(mm->isUndoAvailable());
  // Case matters.
  SetText(kMil, "MM HIBA!");
  log.clear();
  SetText(kMil, "mm hiba!");
  EXPECT_EQ(log, Log{"mil change"});
}

TEST_P(WindowTest, SetTextRunsOnChangeOnceInsideTheCall) {
  std::string text_seen;
  recorder->on_change = [&](int field) {
    if (field == kMil) text_seen = Text(kMil);
  };
  log.clear();
  log.push_back("set");
  SetText(kMil, "9");
  log.push_back("returned");
  EXPECT_EQ(log, (Log{"set", "mil change", "returned"}));
  EXPECT_EQ(text_seen, "9");

  // An unfocused field shows the beginning of a long text.
  const std::string long_text(1000, '7');
  SetText(kMil, long_text);
  EXPECT_EQ(Widget(kMil)->cursorPosition(), 0);
}

// What a screen reader speaks wherever the focus is, while a test listens:
// the name of each notification that shows.
std::vector<std::string>* g_notifications = nullptr;

class NotificationListener {
 public:
  NotificationListener() {
    g_notifications = &said;
    previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
      QAccessibleInterface* shown = event->accessibleInterface();
      if (event->type() != QAccessible::ObjectShow || shown == nullptr ||
          shown->role() != QAccessible::Notification) {
        return;
      }
      g_notifications->push_back(shown->text(QAccessible::Name).toStdString());
    });
    // The offscreen platform has no screen reader to turn its accessibility
    // on; without it Qt sends no event at all.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
  }
  ~NotificationListener() {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    QAccessible::installUpdateHandler(previous_);
    g_notifications = nullptr;
  }
  NotificationListener(const NotificationListener&) = delete;
  NotificationListener& operator=(const NotificationListener&) = delete;

  std::vector<std::string> said;

 private:
  QAccessible::UpdateHandler previous_;
};

using Said = std::vector<std::string>;

TEST_P(WindowTest, ANotificationSaysTheOtherFieldsNewTextOnce) {
  NotificationListener listener;
  Type("5");
  EXPECT_EQ(listener.said, Said{S("196.85 mil")});
  // "5." and "5.0" leave the result as it was: nothing more is said.
  Type(S(".0"));
  ASSERT_EQ(Text(kMil), S("196.85"));
  EXPECT_EQ(listener.said, Said{S("196.85 mil")});
  Type("x");
  EXPECT_EQ(listener.said, (Said{S("196.85 mil"), "mm hiba!"}));
  // Entering the mil field derives the millimetres from its error text.
  Press(Key{Qt::Key_Tab});
  ASSERT_EQ(Focused(), kMil);
  EXPECT_EQ(listener.said, (Said{S("196.85 mil"), "mm hiba!", "mil hiba!"}));
  // The focus stays in the field the user works in.
  EXPECT_EQ(Focused(), kMil);
}

TEST_P(WindowTest, NothingIsAnnouncedOfTheProgramsOwnStart) {
  // The form seeds both fields while it is made, and the first activation
  // derives the mil field again: no user has changed anything yet.
  form.reset();
  NotificationListener listener;
  form = std::make_unique<TForm1>(*g_application);
  toolkit::testing::Show(form->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  ASSERT_EQ(Text(kMil), S("100.00"));
  EXPECT_EQ(listener.said, Said{});
}

TEST_P(WindowTest, LongAndBadPastesLeaveBothFieldsWorking) {
  struct Row {
    const char* name;
    QString text;
  };
  QString megabyte;
  while (megabyte.size() < (1 << 20)) megabyte += "1234567890,.e-";
  const Row rows[] = {
      {"100,000 digits", QString(100000, u'9')},
      {"a megabyte", megabyte},
      {"control characters", QString::fromUtf8("1\x01\x02\t\x1b\x7f"
                                               "5")},
      {"non-ASCII", QString::fromUtf8("\xD9\xA1\xD9\xA2 \xE2\x80\x8F\xF0\x9F\x98\x80")},
      {"a lone surrogate", QString(QChar(0xD800))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Widget(kMm)->setFocus();
    Widget(kMm)->selectAll();
    Paste(row.text);
    EXPECT_EQ(Widget(kMm)->text().size(), row.text.size());  // nothing cut off
    EXPECT_EQ(Text(kMil), "mm hiba!");
    // Both fields stay editable.
    EnterMil();
    Type("100");
    EXPECT_EQ(Text(kMm), S("2.54"));
    Press(Key{Qt::Key_Backtab, Qt::ShiftModifier});
    Type("1");
    EXPECT_EQ(Text(kMil), S("39.37"));
  }
}

TEST_P(WindowTest, FailureInAHandlerShowsTheErrorBoxAndGoesOn) {
  struct Row {
    std::function<void()> fail;
    QString text;
  };
  const Row rows[] = {
      {[] { throw std::runtime_error("Disk full"); }, "Disk full."},
      {[] { throw 42; }, "An unexpected failure occurred."},
  };
  for (const Row& row : rows) {
    recorder->on_change = [&](int field) {
      if (field == kMm) row.fail();
      form->Changed(field);
    };
    // Reads and closes the box once it is up; the timer runs only in the
    // box's own loop. Another window that stays up past the deadline is
    // closed, and the test fails instead of waiting for its time-out.
    bool box_seen = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QDeadlineTimer deadline(5000);
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        box_seen = true;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        watcher.stop();
        box->button(QMessageBox::Ok)->click();
        return;
      }
      if (deadline.hasExpired()) {
        watcher.stop();
        ADD_FAILURE() << "a window other than the error box is up";
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      }
    });
    watcher.start();
    Type("5");
    watcher.stop();
    ASSERT_TRUE(box_seen) << "no error box";
    EXPECT_EQ(title.toStdString(),
              toolkit::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(icon, QMessageBox::Critical);
    // The text stays as it was at the failure, and the next event is served.
    EXPECT_EQ(Text(kMm), "5");
    recorder->on_change = nullptr;
    Type("0");
    EXPECT_EQ(Text(kMil), S("1968.50"));
    Widget(kMm)->selectAll();
  }
}

TEST_P(WindowTest, LayoutAt96PixelsPerInch) {
  ASSERT_EQ(toolkit::ScreenPixelsPerInch(), 96);
  EXPECT_EQ(Window()->width(), 362);
  EXPECT_EQ(Window()->height(), 163);
  EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize());  // not resizable
  EXPECT_EQ(Window()->windowTitle().toStdString().substr(0, 13), "mm <-> mil   ");
  const Qt::WindowFlags flags = Window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(Widget(kMm)->geometry(), QRect(8, 8, 285, 75));
  EXPECT_EQ(Widget(kMil)->geometry(), QRect(8, 84, 285, 75));
  // The labels fit their text in the substitute font, near 54 x 37 and
  // 41 x 37.
  struct Row {
    int label;
    QRect near;
  };
  for (const Row& row : {Row{0, {300, 28, 54, 37}}, Row{1, {300, 92, 41, 37}}}) {
    const QRect bounds = toolkit::testing::LabelWidget(form->window(), row.label)->geometry();
    EXPECT_EQ(bounds.x(), row.near.x());
    EXPECT_EQ(bounds.y(), row.near.y());
    EXPECT_NEAR(bounds.width(), row.near.width(), 2);
    EXPECT_NEAR(bounds.height(), row.near.height(), 2);
  }
  // The 64-pixel text fits the field: "100.00" is narrower than the field.
  // Arial, or its metric twin Liberation Sans where the system has no Arial;
  // the face drawn is the one asked for, not a fallback.
  QLineEdit* mil = Widget(kMil);
  const QString family = mil->font().family();
  EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
  EXPECT_EQ(QFontInfo(mil->font()).family(), family);
  EXPECT_EQ(mil->font().pixelSize(), 64);
  EXPECT_LT(mil->fontMetrics().horizontalAdvance("100.00"), 285 - 8);
  EXPECT_EQ(mil->palette().color(QPalette::Base), QColor(192, 192, 192));
  EXPECT_EQ(mil->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_EQ(Widget(kMm)->palette().color(QPalette::Text), QColor(0, 128, 0));
}

// A dialog frame is neither maximised nor made full screen: the request of a
// compositor or a window manager (a maximise key, a double click on the
// caption) is undone, and the window keeps its place and size.
TEST_P(WindowTest, AMaximiseOrFullScreenRequestIsTurnedDown) {
  for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
    const QRect before = Window()->geometry();
    Window()->setWindowState(state);
    QCoreApplication::processEvents();
    EXPECT_EQ(Window()->windowState(), Qt::WindowNoState) << state;
    EXPECT_EQ(Window()->geometry(), before) << state;
  }
}

// True when the image has a pixel of exactly that colour.
bool Shows(const QImage& image, const QColor& color) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == color) return true;
    }
  }
  return false;
}

// A switch between a light and a dark theme replaces the application's
// palette while the program runs: the window's face (clBtnFace) and the
// labels' text (clWindowText) follow it at once, and the fields keep their
// fixed colours.
TEST_P(WindowTest, SystemColorsFollowAChangeOfTheApplicationsPalette) {
  const QPalette start = QApplication::palette();
  struct RestoreAtEnd {
    QPalette palette;
    ~RestoreAtEnd() { QApplication::setPalette(palette); }
  } restore{start};
  struct Row {
    const char* name;
    QColor face;
    QColor text;
  };
  const Row rows[] = {
      {"dark", QColor(0x2A, 0x2B, 0x2C), QColor(0xE1, 0xE2, 0xE3)},
      {"light again", start.color(QPalette::Button), start.color(QPalette::WindowText)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QPalette palette = start;
    palette.setColor(QPalette::Button, row.face);
    palette.setColor(QPalette::WindowText, row.text);
    // Qt passes a new palette on to the widgets in events it posts, and only
    // while a loop runs, as one always does in the program.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      QApplication::setPalette(palette);
      QCoreApplication::sendPostedEvents();
      loop.quit();
    });
    loop.exec();
    EXPECT_EQ(Window()->palette().color(Window()->backgroundRole()), row.face);
    // Drawn: a spot of the face below the labels, and the labels' text.
    EXPECT_EQ(Window()->grab().toImage().pixelColor(320, 150), row.face);
    for (int label : {0, 1}) {
      QLabel* widget = toolkit::testing::LabelWidget(form->window(), label);
      EXPECT_EQ(widget->palette().color(widget->foregroundRole()), row.text);
      EXPECT_TRUE(Shows(widget->grab().toImage(), row.text)) << widget->text().toStdString();
    }
    QLineEdit* mil = Widget(kMil);
    EXPECT_EQ(mil->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(mil->palette().color(QPalette::Text), QColor(0, 0, 255));
  }
}

// The form takes the user's separator when it is created and again on the
// notice of changed regional settings, which leaves the texts as they are.
// The C library's locale, which QApplication has set to the comma locale,
// plays no part.
TEST(Locale, SeparatorFromTheUserLocaleAndTheProcessLocaleIgnored) {
  ASSERT_STREQ(nl_langinfo(RADIXCHAR), ",");
  TForm1 form(*g_application);
  EXPECT_EQ(form.DecimalSeparator(), ',');
  EXPECT_EQ(form.window().Text(kMm), "2,54");

  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(form.DecimalSeparator(), ',');  // read on the notice only
  QEvent notice(QEvent::LocaleChange);
  QApplication::sendEvent(QApplication::instance(), &notice);
  setenv("LC_ALL", kCommaLocale, 1);
  EXPECT_EQ(form.DecimalSeparator(), '.');
  EXPECT_EQ(form.window().Text(kMm), "2,54");
  EXPECT_EQ(form.window().Text(kMil), "100,00");
  ASSERT_STREQ(nl_langinfo(RADIXCHAR), ",");
}

// The caption bar that the window draws itself: the caption from the bar's
// left end, cut before the close button however long it is (a cut one ends
// in an ellipsis, narrower than the words it replaces), and a click on the
// button closes the window.
TEST(CaptionBar, TheCaptionStartsAtTheLeftAndStopsBeforeTheCloseButton) {
  struct Row {
    int width;
    const char* caption;
    bool cut;
  };
  const std::string full = "mm <-> mil   by the mmmil authors   V2007-10-21.";
  const std::string twice = full + full;
  for (const Row& row : {Row{362, full.c_str(), false}, Row{150, full.c_str(), true},
                         Row{362, twice.c_str(), true}}) {
    QWidget form;
    form.resize(row.width, 40);
    form.setWindowTitle(QString::fromUtf8(row.caption));
    QWidget* bar = toolkit::testing::MakeCaptionBar(&form);
    const auto buttons = bar->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1) << row.width;
    const QRect button = buttons[0]->geometry();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, row.width, 18));
    EXPECT_EQ(button.right(), row.width - 3) << "the close button sits at the right end";
    // The caption's ink: pixels of the text's colour, drawn smoothed, in
    // the bar left of the button.
    const QImage image = bar->grab().toImage();
    const QColor background = image.pixelColor(1, 1);
    // The runs of columns with ink, each with the rows its ink spans.
    struct Blob {
      int left, right, top, bottom;
    };
    std::vector<Blob> blobs;
    for (int x = 0; x < button.left(); ++x) {
      int top = -1;
      int bottom = -1;
      for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) == background) continue;
        if (top < 0) top = y;
        bottom = y;
      }
      if (top < 0) continue;
      if (!blobs.empty() && blobs.back().right == x - 1) {
        Blob& blob = blobs.back();
        blob = {blob.left, x, std::min(blob.top, top), std::max(blob.bottom, bottom)};
      } else {
        blobs.push_back({x, x, top, bottom});
      }
    }
    ASSERT_GE(blobs.size(), 3u) << row.width;
    EXPECT_GE(blobs.front().left, 2) << row.width;
    EXPECT_LE(blobs.front().left, 5) << row.width;
    EXPECT_LT(blobs.back().right, button.left() - 1) << row.width;
    // A cut caption ends in an ellipsis: three dots, each a few pixels
    // square, on the baseline. A whole one ends in "21.", whose digits are
    // tall.
    const auto dot = [](const Blob& blob) {
      return blob.right - blob.left < 3 && blob.bottom - blob.top < 3;
    };
    const bool ellipsis = std::all_of(blobs.end() - 3, blobs.end(), dot);
    EXPECT_EQ(ellipsis, row.cut) << row.width;
    if (row.cut) {
      EXPECT_GT(blobs.back().right, button.left() - 20) << "the cut caption fills the bar";
    } else {
      const int text_width =
          QFontMetrics(bar->font()).horizontalAdvance(QString::fromUtf8(row.caption));
      EXPECT_NEAR(blobs.back().right - blobs.front().left + 1, text_width, 3) << row.width;
    }
    bool closed = false;
    struct CloseWatch : QObject {
      bool* closed;
      explicit CloseWatch(bool* c) : closed(c) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) *closed = true;
        return false;
      }
    } watch(&closed);
    form.installEventFilter(&watch);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(closed) << row.width;
    form.removeEventFilter(&watch);
  }
}

TEST(CommandLine, QtReadsTheOptionsAfterTheProgramPath) {
  // main() passed -platform offscreen while QT_QPA_PLATFORM names a platform
  // that does not exist: Qt would have refused to start without the option.
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

// The texts the window opens with are the bottom of each field's undo
// history: Undo, from the keyboard or the context menu, takes back what the
// user typed and the conversions that followed, and stops at the seed; it
// never empties a field the user did not empty.
TEST_P(WindowTest, UndoStopsAtTheTextsTheWindowOpensWith) {
  const Key tab{Qt::Key_Tab};
  struct Row {
    const char* name;
    std::vector<Key> keys;  // from the start, before the undos
    const char* before_mm;  // both texts just before the first undo
    const char* before_mil;
    int undone_in;
  };
  const Row rows[] = {
      {"at the start", {}, "2.54", "100.00", kMm},
      {"5 typed into the mil field, then Tab", {tab, CharacterKey('5'), tab}, ".13", "5.12", kMm},
      {"5 typed into the mil field, then Tab twice",
       {tab, CharacterKey('5'), tab, tab},
       ".13",
       "5.12",
       kMil},
  };
  // Undo as the context menu offers it: nothing where it is disabled.
  const auto menu_undo = [&](int edit) { ChooseFromContextMenu(edit, "&Undo", true); };
  const std::pair<const char*, std::function<void(int)>> ways[] = {
      {"Ctrl+Z",
       [&](int) {
         Press(Key{Qt::Key_Z, Qt::ControlModifier});
       }},
      {"the context menu", menu_undo},
  };
  for (const auto& [way, undo] : ways) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(way) + ", " + row.name);
      Restart();
      for (const Key& key : row.keys) Press(key);
      ASSERT_EQ(Focused(), row.undone_in);
      EXPECT_EQ(Text(kMm), S(row.before_mm));
      EXPECT_EQ(Text(kMil), S(row.before_mil));
      // Three undos are more than the user's edits: the last ones change
      // nothing.
      for (int i = 0; i < 3; ++i) undo(row.undone_in);
      EXPECT_EQ(Text(kMm), S("2.54"));
      EXPECT_EQ(Text(kMil), S("100.00"));
      EXPECT_FALSE(Widget(row.undone_in)->isUndoAvailable());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
  // The user's locale has a decimal comma (compiled into the build tree).
  setenv("LOCPATH", MMMIL_TEST_LOCALE_DIR, 1);
  setenv("LC_ALL", kCommaLocale, 1);
  // The platform as an option of Qt's, which the toolkit hands on.
  char platform_option[] = "-platform";
  char platform[] = "offscreen";
  char* arguments[] = {argv[0], platform_option, platform, nullptr};
  toolkit::Application application(3, arguments);
  g_application = &application;
  return RUN_ALL_TESTS();
}
