// The toolkit's promises on Qt 6, shown on the real main window under the
// offscreen platform: start-up, focus and selection, the route of a
// keystroke, the setter rule, pasting, bad input and the error box.
//
// The process runs under a locale whose decimal point is a comma (see
// CMakeLists.txt); every test runs under both separators.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <QAbstractButton>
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
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "main_window/Unit1.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace {

using main_window::TForm1;
using toolkit::Edit;

toolkit::Application* g_application = nullptr;
// The user's locale as main() sets it: a decimal comma.
constexpr char kCommaLocale[] = "de_DE.UTF-8";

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

class WindowTest : public testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    // The form takes the user's separator when it is created.
    setenv("LC_ALL", GetParam() == ',' ? kCommaLocale : "C", 1);
    form = &g_application->CreateForm<TForm1>();
    ASSERT_EQ(form->DecimalSeparator(), GetParam());
    Record();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  void TearDown() override {
    g_application->FreeForm(*form);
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

  QWidget* Window() const { return toolkit::testing::WidgetOf(*form); }
  QLineEdit* Widget(Edit* edit) const { return toolkit::testing::WidgetOf(*edit); }

  // Logs every handler call of the form, then runs the handler.
  void Record() {
    const auto wrap = [this](std::function<void()>& handler, std::string name) {
      handler = [this, inner = handler, name] {
        log.push_back(name);
        inner();
      };
    };
    wrap(form->Edit_mm->OnEnter, "mm enter");
    wrap(form->Edit_mil->OnEnter, "mil enter");
    wrap(form->Edit_mm->OnChange, "mm change");
    wrap(form->Edit_mil->OnChange, "mil change");
    for (auto [edit, name] : {std::pair{form->Edit_mm, "mm"}, std::pair{form->Edit_mil, "mil"}}) {
      edit->OnKeyPress = [this, inner = edit->OnKeyPress, name = std::string(name)](char& key) {
        log.push_back(name + " press " + std::to_string(static_cast<unsigned char>(key)));
        inner(key);
      };
    }
    form->OnKeyDown = [this, inner = form->OnKeyDown](std::uint16_t& key,
                                                      toolkit::ShiftState shift) {
      log.push_back("down " + std::to_string(key) + (shift ? " +" + std::to_string(shift) : ""));
      inner(key, shift);
    };
  }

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
  Edit* Focused() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == Widget(form->Edit_mm)) return form->Edit_mm;
    if (focus == Widget(form->Edit_mil)) return form->Edit_mil;
    return nullptr;
  }
  bool WhollySelected(Edit* edit) const {
    return edit->SelStart() == 0 && edit->SelLength() == Widget(edit)->text().size() &&
           edit->SelLength() > 0;
  }
  // Opens the field's context menu as the menu key does and triggers its
  // entry whose text starts with entry ("&Paste", "&Undo").
  void ChooseFromContextMenu(Edit* edit, const QString& entry) {
    QLineEdit* widget = Widget(edit);
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    const auto chosen = std::find_if(actions.begin(), actions.end(), [&](const QAction* action) {
      return action->text().startsWith(entry);
    });
    ASSERT_NE(chosen, actions.end());
    EXPECT_TRUE((*chosen)->isEnabled()) << entry.toStdString();
    (*chosen)->trigger();
    menu->close();
    // The offscreen platform does not give the activation back to the window
    // that the menu came from, as a desktop does.
    Window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
  }
  void EnterMil() {
    Press(Key{Qt::Key_Tab});
    ASSERT_EQ(Focused(), form->Edit_mil);
    log.clear();
  }

  TForm1* form = nullptr;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Separators, WindowTest, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return info.param == '.' ? std::string("Point") : "Comma";
                         });

TEST_P(WindowTest, StartUp) {
  EXPECT_EQ(Focused(), form->Edit_mm);
  EXPECT_EQ(form->ActiveControl(), form->Edit_mm);
  EXPECT_EQ(form->Edit_mm->Text(), S("2.54"));
  EXPECT_TRUE(WhollySelected(form->Edit_mm));
  EXPECT_EQ(form->Edit_mil->Text(), S("100.00"));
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
    form->Edit_mm->SetText(S("2.54"));
    Widget(form->Edit_mm)->selectAll();
    for (const Key& key : row.keys) Press(key);
    EXPECT_EQ(form->Edit_mm->Text(), S(row.mm));
    EXPECT_EQ(form->Edit_mil->Text(), S(row.mil));
  }
}

TEST_P(WindowTest, KeyRoute) {
  // What the form's key-down and the field's character events see for each
  // key, and in which order.
  struct Row {
    const char* name;
    Key key;
    Log events;
  };
  const Row rows[] = {
      {"digit", CharacterKey('5'), {"down 53", "mm press 53", "mm change", "mil change"}},
      {"Enter", Key{Qt::Key_Return}, {"down 13", "mm press 13"}},
      {"keypad Enter", Key{Qt::Key_Enter, Qt::KeypadModifier}, {"down 13", "mm press 13"}},
      {"Backspace", Key{Qt::Key_Backspace}, {"down 8", "mm press 8", "mm change", "mil change"}},
      {"Delete has no character", Key{Qt::Key_Delete}, {"down 46", "mm change", "mil change"}},
      {"Left has no character", Key{Qt::Key_Left}, {"down 37"}},
      {"Ctrl+A", Key{Qt::Key_A, Qt::ControlModifier}, {"down 17 +4", "down 65 +4", "mm press 1"}},
      {"Alt held", Key{Qt::Key_Home, Qt::AltModifier}, {"down 18 +2", "down 36 +2"}},
      {"Alt with a letter has no character",
       Key{Qt::Key_B, Qt::AltModifier, "b"},
       {"down 18 +2", "down 66 +2"}},
      {"Alt+Backspace has no character",
       Key{Qt::Key_Backspace, Qt::AltModifier},
       {"down 18 +2", "down 8 +2"}},
      {"AltGr with a letter has its character",
       Key{Qt::Key_At, Qt::GroupSwitchModifier, "@"},
       {"down 50", "mm press 64", "mm change", "mil change"}},
      {"keypad decimal",
       Key{Qt::Key_Period, Qt::KeypadModifier, "."},
       {"down 110", "mm press 46", "mm change", "mil change"}},
      {"Ctrl+Tab reaches the form",
       Key{Qt::Key_Tab, Qt::ControlModifier},
       {"down 17 +4", "down 9 +4"}},
      {"Tab does not", Key{Qt::Key_Tab}, {"mil enter"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Widget(form->Edit_mm)->setFocus();
    Widget(form->Edit_mm)->setText(Q("2.54"));
    Widget(form->Edit_mm)->selectAll();
    log.clear();
    Press(row.key);
    EXPECT_EQ(log, row.events);
  }
}

TEST_P(WindowTest, TabAndShiftTabMoveTheFocusAndSelectTheWholeText) {
  struct Row {
    Key key;
    Edit* to;
    Log events;
  };
  // Shift's own key-down reaches the form; the Tab key does not.
  const Row rows[] = {
      {Key{Qt::Key_Tab}, form->Edit_mil, {"mil enter"}},
      {Key{Qt::Key_Tab}, form->Edit_mm, {"mm enter"}},
      {Key{Qt::Key_Backtab, Qt::ShiftModifier}, form->Edit_mil, {"down 16 +1", "mil enter"}},
      {Key{Qt::Key_Backtab, Qt::ShiftModifier}, form->Edit_mm, {"down 16 +1", "mm enter"}},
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
  QLineEdit* mil = Widget(form->Edit_mil);
  const QPoint inside(100, 37);
  // A left click puts the caret at the click and selects nothing.
  QTest::mouseClick(mil, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(Focused(), form->Edit_mil);
  EXPECT_EQ(form->Edit_mil->SelLength(), 0);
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
                    Widget(form->Edit_mm)->geometry().center());
  EXPECT_EQ(form->ActiveControl(), form->Edit_mm);
  EXPECT_TRUE(WhollySelected(form->Edit_mm));
  EXPECT_EQ(log, Log{"mm enter"});
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }))
      << "the context menu stayed open";
  EXPECT_EQ(Focused(), form->Edit_mm);
  EXPECT_EQ(log, Log{"mm enter"});
  EXPECT_FALSE(g_application->Terminated());
}

TEST_P(WindowTest, ReactivationEntersNothing) {
  EnterMil();
  Type("3937");
  EXPECT_EQ(form->Edit_mm->Text(), S("100.00"));
  Widget(form->Edit_mil)->setSelection(1, 2);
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
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));

  EXPECT_EQ(Focused(), form->Edit_mil);
  EXPECT_EQ(form->Edit_mil->Text(), "3937");
  EXPECT_EQ(form->Edit_mm->Text(), S("100.00"));
  EXPECT_EQ(form->Edit_mil->SelStart(), 1);
  EXPECT_EQ(form->Edit_mil->SelLength(), 2);
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_P(WindowTest, EscapeEndsWithOrWithoutShift) {
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    toolkit::testing::ForgetEndRequest(*g_application);
    Press(Key{Qt::Key_Escape, modifiers});
    EXPECT_TRUE(g_application->Terminated());
    EXPECT_EQ(form->Edit_mm->Text(), S("2.54"));
  }
}

TEST_P(WindowTest, ClosingTheMainFormEnds) {
  form->Close();
  EXPECT_TRUE(g_application->Terminated());
}

TEST_P(WindowTest, KeyDownCanWithholdTheKeyButNotItsCharacter) {
  form->OnKeyDown = [](std::uint16_t& key, toolkit::ShiftState) { key = 0; };
  Widget(form->Edit_mm)->setCursorPosition(0);
  Press(Key{Qt::Key_Delete});
  EXPECT_EQ(form->Edit_mm->Text(), S("2.54"));
  Press(CharacterKey('7'));
  EXPECT_EQ(form->Edit_mm->Text(), S("72.54"));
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
  };
  QApplication::clipboard()->setText("pasted");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    form->Edit_mm->SetText("12");
    Widget(form->Edit_mm)->end(false);
    form->Edit_mm->OnKeyPress = [&row](char& key) { key = row.replacement; };
    Press(row.key);
    EXPECT_EQ(form->Edit_mm->Text(), row.text);
  }
}

TEST_P(WindowTest, InputMethodTextTakesTheCharacterRoute) {
  QInputMethodEvent event;
  event.setCommitString(",");
  QApplication::sendEvent(Widget(form->Edit_mm), &event);
  EXPECT_EQ(form->Edit_mm->Text(), S("."));
  EXPECT_EQ(log, (Log{"mm enter", "mm press 44", "mm change", "mil change"}));
  EXPECT_EQ(form->Edit_mil->Text(), S(".00"));
}

TEST_P(WindowTest, PasteRaisesOneChangeAndNoCharacters) {
  const QString other_separator = GetParam() == '.' ? "1,5" : "1.5";
  log.clear();
  Paste(other_separator);
  EXPECT_EQ(form->Edit_mm->Text(), other_separator.toStdString());
  EXPECT_EQ(form->Edit_mil->Text(), "mm hiba!");
  EXPECT_EQ(log, (Log{"down 17 +4", "down 86 +4", "mm press 22", "mm change", "mil change"}));
}

// Entering a field re-derives the other field from the rounded value and
// replaces its text; Undo in that field brings the replaced text back and
// converts it again, from the keyboard or from the context menu.
TEST_P(WindowTest, UndoBringsBackATextThatAConversionReplaced) {
  struct Row {
    const char* name;
    const char* typed_into_mm;
    std::vector<Key> moves;  // after typing, before the undo
    Edit* TForm1::*undone_in;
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
       &TForm1::Edit_mm,
       ".00",
       ".00",
       "0.001",
       ".04"},
      {"the mil text before the last conversion",
       "10",
       {tab},
       &TForm1::Edit_mil,
       "10.00",
       "393.70",
       "1.00",
       "39.37"},
  };
  const std::pair<const char*, std::function<void(Edit*)>> ways[] = {
      {"Ctrl+Z",
       [&](Edit*) {
         Press(Key{Qt::Key_Z, Qt::ControlModifier});
       }},
      {"the context menu", [&](Edit* edit) { ChooseFromContextMenu(edit, "&Undo"); }},
  };
  for (const auto& [way, undo] : ways) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(way) + ", " + row.name);
      Widget(form->Edit_mm)->setFocus();
      Widget(form->Edit_mm)->selectAll();
      Type(S(row.typed_into_mm));
      for (const Key& key : row.moves) Press(key);
      Edit* undone = form->*row.undone_in;
      ASSERT_EQ(Focused(), undone);
      EXPECT_EQ(form->Edit_mm->Text(), S(row.before_mm));
      EXPECT_EQ(form->Edit_mil->Text(), S(row.before_mil));
      log.clear();
      undo(undone);
      EXPECT_EQ(form->Edit_mm->Text(), S(row.mm));
      EXPECT_EQ(form->Edit_mil->Text(), S(row.mil));
      // The restored text raises one change and no character event, and the
      // conversion that follows replaces the other field once.
      const std::string field = undone == form->Edit_mm ? "mm" : "mil";
      const std::string other = undone == form->Edit_mm ? "mil" : "mm";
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
  QLineEdit* mm = Widget(form->Edit_mm);
  const auto context_menu_paste = [&](const QString& text) {
    QApplication::clipboard()->setText(text);
    ChooseFromContextMenu(form->Edit_mm, "&Paste");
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
      ASSERT_EQ(form->Edit_mm->Text(), "");
      log.clear();
      offer(row.offered);
      EXPECT_EQ(mm->text(), row.taken);
      // One change for a paste, none where nothing was inserted.
      EXPECT_EQ(std::count(log.begin(), log.end(), "mm change"), row.taken.isEmpty() ? 0 : 1);
    }
  }
}

// While a field's text is wider than the field, part of it is out of sight:
// the field's tooltip shows the whole text. While it fits there is none. The
// tooltip follows every change of the text, whether typed or set by a
// conversion, and of the field's font and size.
TEST_P(WindowTest, ATooltipShowsAWholeTextThatIsWiderThanTheField) {
  QLineEdit* mm = Widget(form->Edit_mm);
  QLineEdit* mil = Widget(form->Edit_mil);
  // What a tooltip shows, as plain text.
  const auto shown = [](QLineEdit* widget) {
    const QString tip = widget->toolTip();
    return (Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip)
        .toStdString();
  };
  // Texts wider than the whole field, and narrower than it by far more than
  // its frame and margins.
  const auto wider = [](QLineEdit* widget) {
    return widget->fontMetrics().horizontalAdvance(widget->text()) > widget->width();
  };
  const auto narrower = [](QLineEdit* widget) {
    return widget->fontMetrics().horizontalAdvance(widget->text()) + 20 < widget->width();
  };
  ASSERT_TRUE(narrower(mm) && narrower(mil));
  EXPECT_EQ(shown(mm), "");
  EXPECT_EQ(shown(mil), "");

  // 1e20 mm in mils: the conversion's text has its exponent out of sight.
  Type("1e20");
  ASSERT_TRUE(wider(mil)) << form->Edit_mil->Text();
  EXPECT_EQ(shown(mil), form->Edit_mil->Text());
  EXPECT_EQ(shown(mm), "");
  for (int i = 0; i < 3; ++i) Press(Key{Qt::Key_Backspace});
  ASSERT_EQ(form->Edit_mm->Text(), "1");
  ASSERT_TRUE(narrower(mil)) << form->Edit_mil->Text();
  EXPECT_EQ(shown(mil), "");

  // Typed by the user, then deleted again.
  Type("234567890123");
  ASSERT_TRUE(wider(mm));
  EXPECT_EQ(shown(mm), "1234567890123");
  for (int i = 0; i < 7; ++i) Press(Key{Qt::Key_Backspace});
  ASSERT_TRUE(narrower(mm));
  EXPECT_EQ(shown(mm), "");

  // Markup is shown as it was typed.
  const std::string markup = "<b>" + std::string(30, '9') + "</b>";
  form->Edit_mil->SetText(markup);
  EXPECT_EQ(shown(mil), markup);

  // A smaller font or a wider field makes a text fit; back, it does not.
  const QFont font = mil->font();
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

TEST_P(WindowTest, SetTextWithTheSameTextDoesNothing) {
  QLineEdit* mm = Widget(form->Edit_mm);
  Type("25");
  mm->setSelection(1, 1);
  log.clear();
  form->Edit_mm->SetText("25");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mm->selectionStart(), 1);
  EXPECT_EQ(mm->selectionLength(), 1);
  EXPECT_TRUE(mm->isUndoAvailable());
  // Case matters.
  form->Edit_mil->SetText("MM HIBA!");
  log.clear();
  form->Edit_mil->SetText("mm hiba!");
  EXPECT_EQ(log, Log{"mil change"});
}

TEST_P(WindowTest, SetTextRunsOnChangeOnceInsideTheCall) {
  std::string text_seen;
  form->Edit_mil->OnChange = [&] {
    log.push_back("mil change");
    text_seen = form->Edit_mil->Text();
  };
  log.clear();
  log.push_back("set");
  form->Edit_mil->SetText("9");
  log.push_back("returned");
  EXPECT_EQ(log, (Log{"set", "mil change", "returned"}));
  EXPECT_EQ(text_seen, "9");

  // An unfocused field shows the beginning of a long text.
  const std::string long_text(1000, '7');
  form->Edit_mil->SetText(long_text);
  EXPECT_EQ(Widget(form->Edit_mil)->cursorPosition(), 0);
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
    Widget(form->Edit_mm)->setFocus();
    Widget(form->Edit_mm)->selectAll();
    Paste(row.text);
    EXPECT_EQ(Widget(form->Edit_mm)->text().size(), row.text.size());  // nothing cut off
    EXPECT_EQ(form->Edit_mil->Text(), "mm hiba!");
    // Both fields stay editable.
    EnterMil();
    Type("100");
    EXPECT_EQ(form->Edit_mm->Text(), S("2.54"));
    Press(Key{Qt::Key_Backtab, Qt::ShiftModifier});
    Type("1");
    EXPECT_EQ(form->Edit_mil->Text(), S("39.37"));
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
    form->Edit_mm->OnChange = row.fail;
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
    EXPECT_EQ(title.toStdString(), g_application->Title());
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(icon, QMessageBox::Critical);
    // The text stays as it was at the failure, and the next event is served.
    EXPECT_EQ(form->Edit_mm->Text(), "5");
    form->Edit_mm->OnChange = [this] { form->Edit_mmChange(); };
    Type("0");
    EXPECT_EQ(form->Edit_mil->Text(), S("1968.50"));
    Widget(form->Edit_mm)->selectAll();
  }
}

TEST_P(WindowTest, LayoutAt96PixelsPerInch) {
  ASSERT_EQ(toolkit::ScreenPixelsPerInch(), 96);
  EXPECT_EQ(form->ClientWidth(), 362);
  EXPECT_EQ(form->ClientHeight(), 163);
  EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize());  // not resizable
  EXPECT_EQ(form->Caption().substr(0, 13), "mm <-> mil   ");
  const Qt::WindowFlags flags = Window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(form->Edit_mm->BoundsRect(), (toolkit::Bounds{8, 8, 285, 75}));
  EXPECT_EQ(form->Edit_mil->BoundsRect(), (toolkit::Bounds{8, 84, 285, 75}));
  // The labels fit their text in the substitute font, near 54 x 37 and
  // 41 x 37.
  struct Row {
    toolkit::Label* label;
    toolkit::Bounds near;
  };
  for (const Row& row :
       {Row{form->Label1, {300, 28, 54, 37}}, Row{form->Label2, {300, 92, 41, 37}}}) {
    const toolkit::Bounds bounds = row.label->BoundsRect();
    EXPECT_EQ(bounds.Left, row.near.Left);
    EXPECT_EQ(bounds.Top, row.near.Top);
    EXPECT_NEAR(bounds.Width, row.near.Width, 2);
    EXPECT_NEAR(bounds.Height, row.near.Height, 2);
  }
  // The 64-pixel text fits the field: "100.00" is narrower than the field.
  // Arial, or its metric twin Liberation Sans where the system has no Arial;
  // the face drawn is the one asked for, not a fallback.
  QLineEdit* mil = Widget(form->Edit_mil);
  const QString family = mil->font().family();
  EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
  EXPECT_EQ(QFontInfo(mil->font()).family(), family);
  EXPECT_EQ(mil->font().pixelSize(), 64);
  EXPECT_LT(mil->fontMetrics().horizontalAdvance("100.00"), 285 - 8);
  EXPECT_EQ(mil->palette().color(QPalette::Base), QColor(192, 192, 192));
  EXPECT_EQ(mil->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_EQ(Widget(form->Edit_mm)->palette().color(QPalette::Text), QColor(0, 128, 0));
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
    EXPECT_EQ(Window()->palette().color(QPalette::Window), row.face);
    // Drawn: a spot of the face below the labels, and the labels' text.
    EXPECT_EQ(Window()->grab().toImage().pixelColor(320, 150), row.face);
    for (toolkit::Label* label : {form->Label1, form->Label2}) {
      QLabel* widget = toolkit::testing::WidgetOf(*label);
      EXPECT_EQ(widget->palette().color(QPalette::WindowText), row.text);
      EXPECT_TRUE(Shows(widget->grab().toImage(), row.text)) << label->Caption();
    }
    QLineEdit* mil = Widget(form->Edit_mil);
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
  TForm1& form = g_application->CreateForm<TForm1>();
  EXPECT_EQ(form.DecimalSeparator(), ',');
  EXPECT_EQ(form.Edit_mm->Text(), "2,54");

  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(form.DecimalSeparator(), ',');  // read on the notice only
  QEvent notice(QEvent::LocaleChange);
  QApplication::sendEvent(QApplication::instance(), &notice);
  setenv("LC_ALL", kCommaLocale, 1);
  EXPECT_EQ(form.DecimalSeparator(), '.');
  EXPECT_EQ(form.Edit_mm->Text(), "2,54");
  EXPECT_EQ(form.Edit_mil->Text(), "100,00");
  ASSERT_STREQ(nl_langinfo(RADIXCHAR), ",");
  g_application->FreeForm(form);
}

TEST(CommandLine, QtReadsTheOptionsAfterTheProgramPath) {
  // main() passed -platform offscreen while QT_QPA_PLATFORM names a platform
  // that does not exist: Qt would have refused to start without the option.
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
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
  application.Initialize();
  g_application = &application;
  return RUN_ALL_TESTS();
}
