// Qt's own texts follow the user's language: the fields' standard context
// menu is German under a German locale and English under C and English
// ones, from Qt's translations; the window's own texts stay as they are.
//
// The language is taken once, when the application is made: each locale
// runs in a process of its own, named by the first argument (see
// CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "main_window/Unit1.h"
#include "toolkit/qt/testing.h"
#include "toolkit/window.h"

namespace {

using main_window::kEdit_mm;
using main_window::TForm1;

toolkit::Application* g_application = nullptr;
std::string g_locale;  // LC_ALL of this process

struct Row {
  const char* locale;
  // The entries of the field's context menu, without their shortcuts.
  std::vector<QString> entries;
};

const Row kRows[] = {
    {"de_DE.UTF-8",
     {"&R\u00FCckg\u00E4ngig", "Wieder&herstellen", "&Ausschneiden", "&Kopieren", "Einf&\u00FCgen",
      "L\u00F6schen", "Alles ausw\u00E4hlen"}},
    {"C", {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}},
    {"en_GB.UTF-8", {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}},
};

class LanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(*g_application);
    toolkit::testing::Show(form->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(toolkit::testing::WidgetOf(form->window())));
  }

  // Opens the millimetre field's context menu as the menu key does.
  QMenu* OpenContextMenu() {
    QLineEdit* field = toolkit::testing::FieldWidget(form->window(), kEdit_mm);
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  std::unique_ptr<TForm1> form;
};

TEST_F(LanguageTest, TheFieldsMenuIsInTheUsersLanguageAndTheWindowsTextsStay) {
  const Row* row = nullptr;
  for (const Row& candidate : kRows) {
    if (g_locale == candidate.locale) row = &candidate;
  }
  ASSERT_NE(row, nullptr) << "no row for the locale " << g_locale;

  // Paste is offered only with text on the clipboard.
  QApplication::clipboard()->setText("x\n8");
  QMenu* menu = OpenContextMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> entries, expected;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    // The shortcut follows a tab.
    entries.push_back(action->text().section(u'\t', 0, 0).toStdString());
  }
  for (const QString& entry : row->entries) expected.push_back(entry.toStdString());
  EXPECT_EQ(entries, expected);

  // The menu's Paste, found by its translated text, still pastes the first
  // line only.
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(row->entries[4])) action->trigger();
  }
  menu->close();
  EXPECT_EQ(form->window().Text(kEdit_mm), "x");

  // The window's own texts are the same in every language.
  EXPECT_EQ(toolkit::testing::LabelWidget(form->window(), 0)->text(), "mm");
  EXPECT_EQ(toolkit::testing::LabelWidget(form->window(), 1)->text(), "mil");
  EXPECT_EQ(form->window().Text(main_window::kEdit_mil), "mm hiba!");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOCALE\n", argv[0]);
    return 2;
  }
  g_locale = argv[1];
  // The user's locale, as the desktop sets it; LANGUAGE would come before it.
  setenv("LC_ALL", argv[1], 1);
  setenv("LANG", argv[1], 1);
  unsetenv("LANGUAGE");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  toolkit::Application application(1, argv);
  g_application = &application;
  return RUN_ALL_TESTS();
}
