// The toolkit's promises on Win32 that cannot be seen from outside the
// process: the setter rule, the change, entry and key events with their
// replacements, the error box, the notices of changed regional settings and
// the end of the loop. Runs under Wine in Xvfb (tests/wine/in_session.sh), in
// a fresh prefix whose regional settings it may change.
//
// Each test has an Application of its own, so that the tests run in any order,
// the one that runs the loop to its end included.
#include <gtest/gtest.h>

#include "testing.h"
// After windows.h:
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/rules.h"
#include "user_locale/user_locale.h"
#include "toolkit/window.h"

namespace {

int g_argc = 0;
char** g_argv = nullptr;
toolkit::Application* g_application = nullptr;  // the running test's

class TwoFields;

// One field of the window, with the handlers that the tests put in.
struct Edit {
  TwoFields* form;
  int index;
  std::function<void()> OnChange;
  std::function<void()> OnEnter;
  std::function<void(char&)> OnKeyPress;

  std::string Text() const;
  void SetText(std::string_view text);
  HWND Handle() const;
  bool Focused() const { return Handle() != nullptr && GetFocus() == Handle(); }
  // The selection in characters of the text.
  int SelStart() const { return Selection().first; }
  int SelLength() const { return Selection().second - Selection().first; }
  std::pair<int, int> Selection() const {
    DWORD start = 0, end = 0;
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
  }
};

const toolkit::Font kWindowFont{"MS Sans Serif", -11, toolkit::Charset::Default,
                                toolkit::clWindowText};
const toolkit::Font kFieldFont{"Arial", -16, toolkit::Charset::EastEurope,
                               toolkit::Color::Rgb(0, 128, 0)};
const toolkit::Font kLabelFont{"MS Sans Serif", -11, toolkit::Charset::Default,
                               toolkit::clWindowText};
const toolkit::Color kSilver = toolkit::Color::Rgb(192, 192, 192);

// Two fields and the events they deliver.
class TwoFields final : public toolkit::WindowEvents {
 public:
  // The fields are 200 x 30 pixels with a 16-pixel font unless asked
  // otherwise; left, top: the stored position of the window's outer corner.
  explicit TwoFields(toolkit::Application& application,
                     const toolkit::Font& field_font = kFieldFont, int field_width = 200,
                     int field_height = 30, int left = 100, int top = 100)
      : window(application,
               {.Left = left,
                .Top = top,
                .ClientWidth = 300,
                .ClientHeight = 100,
                .Caption = "toolkit test",
                .BackgroundColor = toolkit::clBtnFace,
                .WindowFont = kWindowFont,
                .PixelsPerInch = 96,
                .TextHeight = 13,
                .Labels = {{220, 8, kLabelFont, "one"}, {220, 50, kLabelFont, "two"}},
                .Fields = {{{8, 8, field_width, field_height}, field_font, kSilver},
                           {{8, 50, field_width, field_height}, field_font, kSilver}}},
               *this) {
    for (Edit* edit : {first, second}) {
      edit->OnChange = [this, edit] { log.push_back(Name(edit) + " change " + edit->Text()); };
      edit->OnEnter = [this, edit] { log.push_back(Name(edit) + " enter"); };
    }
  }

  void KeyDown(std::uint16_t& key) override {
    if (OnKeyDown) {
      OnKeyDown(key);
      return;
    }
    log.push_back("key down " + std::to_string(key));
    if (key == withheld_key) key = 0;
  }
  void KeyPress(int field, char& key) override {
    if (fields_[field].OnKeyPress) fields_[field].OnKeyPress(key);
  }
  void Changed(int field) override {
    if (fields_[field].OnChange) fields_[field].OnChange();
  }
  void Entered(int field) override {
    if (fields_[field].OnEnter) fields_[field].OnEnter();
  }
  void RegionalSettingsChanged() override {
    if (OnRegionalSettingsChange) OnRegionalSettingsChange();
  }

  std::string Name(const Edit* edit) const { return edit == first ? "first" : "second"; }
  HWND Window(const Edit* edit) { return edit->Handle(); }
  void Show() { toolkit::testing::Show(window); }

 private:
  Edit fields_[2] = {{this, 0, {}, {}, {}}, {this, 1, {}, {}, {}}};

 public:
  Edit* first = &fields_[0];
  Edit* second = &fields_[1];
  std::function<void(std::uint16_t&)> OnKeyDown;
  std::function<void()> OnRegionalSettingsChange;
  std::vector<std::string> log;
  std::uint16_t withheld_key = 0;
  toolkit::Window window;
};

std::string Edit::Text() const { return form->window.Text(index); }
void Edit::SetText(std::string_view text) { form->window.SetText(index, text); }
HWND Edit::Handle() const { return toolkit::testing::FieldWindow(form->window, index); }

bool EndRequested() { return toolkit::testing::EndRequested(*g_application); }

// The title of the error box: the program file's name.
std::string ProgramTitle() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return toolkit::ApplicationTitle(path);
}

// Delivers the waiting events until done() holds, for at most five seconds.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    toolkit::testing::ProcessMessages();
    Sleep(10);
  }
  return true;
}

class ToolkitWin32 : public testing::Test {
 protected:
  void SetUp() override {
    application_ = std::make_unique<toolkit::Application>(g_argc, g_argv);
    g_application = application_.get();
    form_ = std::make_unique<TwoFields>(*g_application);
    form = form_.get();
  }
  void TearDown() override {
    form_.reset();
    application_.reset();
    g_application = nullptr;
    // An end request that no loop took would end the next test's loop.
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  // Shows the window and waits for its first activation.
  void ShowAndActivate() {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return form->first->Focused(); })) << "never activated";
  }
  // A new window in place of the test's, with fields of that font and size.
  void Remake(const toolkit::Font& field_font, int field_width, int field_height) {
    form_.reset();
    form_ = std::make_unique<TwoFields>(*g_application, field_font, field_width, field_height);
    form = form_.get();
  }

  // The window made again, at a stored position of left, top.
  void Remake(int left, int top) {
    form_.reset();
    form_ = std::make_unique<TwoFields>(*g_application, kFieldFont, 200, 30, left, top);
    form = form_.get();
  }

  TwoFields* form = nullptr;

 private:
  std::unique_ptr<toolkit::Application> application_;
  std::unique_ptr<TwoFields> form_;
};

TEST_F(ToolkitWin32, SetTextRunsOnChangeOnceInsideTheCallAndOnlyForADifferentText) {
  // Before the window is shown.
  form->first->SetText("2.54");
  form->first->SetText("2.54");
  EXPECT_EQ(form->log, (std::vector<std::string>{"first change 2.54"}));

  // Showing raises no change.
  ShowAndActivate();
  form->log.clear();
  form->first->SetText("2.54");
  EXPECT_TRUE(form->log.empty()) << form->log.front();

  // With windows: the change has run, with the new text, when SetText returns.
  form->first->SetText("x");
  EXPECT_EQ(form->log, (std::vector<std::string>{"first change x"}));
  form->first->SetText("X");  // case matters
  EXPECT_EQ(form->log.back(), "first change X");
  form->first->SetText("");
  EXPECT_EQ(form->log.back(), "first change ");
  EXPECT_EQ(form->log.size(), 3u);
  EXPECT_EQ(form->first->Text(), "");
}

TEST_F(ToolkitWin32, OnKeyPressSeesEveryCharacterAndMayReplaceOrSwallowIt) {
  ShowAndActivate();
  form->first->SetText("");
  std::vector<int> seen;
  form->first->OnKeyPress = [&](char& key) {
    seen.push_back(static_cast<unsigned char>(key));
    if (key == 'x') key = 'y';
    if (key == 'z') key = 0;
  };
  form->log.clear();
  HWND field = form->Window(form->first);
  for (char typed : {'x', 'z', 'a', '\b'}) {
    SendMessageA(field, WM_CHAR, static_cast<unsigned char>(typed), 0);
  }
  EXPECT_EQ(seen, (std::vector<int>{'x', 'z', 'a', 8}));
  EXPECT_EQ(form->first->Text(), "y");
  // "z" was swallowed: no change for it.
  EXPECT_EQ(form->log,
            (std::vector<std::string>{"first change y", "first change ya", "first change y"}));
}

// SetText replaces the text as one edit of the control: Undo (Ctrl+Z, or the
// context menu, which sends WM_UNDO) brings back what the user had typed, and
// OnChange runs for the undo as for any edit. The replacement itself still
// runs OnChange once, inside the call, with the new text in place and the
// caret at the start.
TEST_F(ToolkitWin32, UndoBringsBackATextThatSetTextReplaced) {
  ShowAndActivate();
  HWND field = form->Window(form->first);
  form->first->OnChange = [&] {
    form->log.push_back("change " + form->first->Text() + " at " +
                        std::to_string(form->first->SelStart()) + "," +
                        std::to_string(form->first->SelLength()));
  };
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Ctrl+Z", [&] { SendMessageA(field, WM_CHAR, 0x1A, 0); }},
      {"WM_UNDO", [&] { SendMessageA(field, WM_UNDO, 0, 0); }},
  };
  for (const auto& [way, undo] : ways) {
    SCOPED_TRACE(way);
    SendMessageA(field, EM_SETSEL, 0, -1);
    for (const char typed : std::string("0.001")) SendMessageA(field, WM_CHAR, typed, 0);
    ASSERT_EQ(form->first->Text(), "0.001");
    form->log.clear();
    form->log.push_back("set");
    form->first->SetText(".00");
    form->log.push_back("returned");
    EXPECT_EQ(form->log, (std::vector<std::string>{"set", "change .00 at 0,0", "returned"}));
    EXPECT_NE(SendMessageA(field, EM_CANUNDO, 0, 0), 0);

    form->log.clear();
    undo();
    EXPECT_EQ(form->first->Text(), "0.001");
    ASSERT_FALSE(form->log.empty());
    EXPECT_EQ(form->log.back().substr(0, 12), "change 0.001");
  }
}

// The window's frame at its stored position where that is wholly inside the
// work area; else moved the least distance that brings it inside, before
// it is shown.
TEST_F(ToolkitWin32, TheFrameMovesTheLeastDistanceIntoTheWorkArea) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  RECT frame{};
  GetWindowRect(toolkit::testing::WindowOf(form->window), &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ASSERT_EQ(frame.left, 100);
  ASSERT_EQ(frame.top, 100);
  struct Row {
    const char* name;
    int left, top;            // stored
    int want_left, want_top;  // where the frame is
  };
  const Row rows[] = {
      {"inside", work.left + 10, work.top + 20, work.left + 10, work.top + 20},
      {"touching the right and bottom edges", work.right - width, work.bottom - height,
       work.right - width, work.bottom - height},
      {"out at the right and the bottom", work.right - width / 2, work.bottom - height / 3,
       work.right - width, work.bottom - height},
      {"out at the left and the top", work.left - 30, work.top - 20, work.left, work.top},
      {"out at the bottom only", work.left + 50, work.bottom, work.left + 50, work.bottom - height},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Remake(row.left, row.top);
    HWND window = toolkit::testing::WindowOf(form->window);
    ASSERT_FALSE(IsWindowVisible(window));
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, row.want_left);
    EXPECT_EQ(frame.top, row.want_top);
    EXPECT_EQ(frame.right - frame.left, width);
    EXPECT_EQ(frame.bottom - frame.top, height);
  }
}

// A text set before the window is first shown is the one the field opens
// with: Undo never goes back past it to the empty text the field was made
// with, while a text that SetText replaces later is still undone.
TEST_F(ToolkitWin32, UndoNeverGoesBackPastTheTextTheWindowOpensWith) {
  form->first->SetText("2.54");
  form->second->SetText("100.00");
  ShowAndActivate();
  for (Edit* edit : {form->first, form->second}) {
    SCOPED_TRACE(form->Name(edit));
    HWND field = form->Window(edit);
    const std::string opened = edit == form->first ? "2.54" : "100.00";
    EXPECT_EQ(SendMessageA(field, EM_CANUNDO, 0, 0), 0);
    // The control's Undo undoes its last undo again: each is checked alone.
    SendMessageA(field, WM_CHAR, 0x1A, 0);
    EXPECT_EQ(edit->Text(), opened) << "Ctrl+Z";
    SendMessageA(field, WM_UNDO, 0, 0);
    EXPECT_EQ(edit->Text(), opened) << "WM_UNDO";
  }
  form->second->SetText("5.12");
  SendMessageA(form->Window(form->second), WM_UNDO, 0, 0);
  EXPECT_EQ(form->second->Text(), "100.00");
}

// An unfocused field shows the beginning of a text that SetText replaced,
// however long, also where the user had scrolled to the end of the text
// before.
TEST_F(ToolkitWin32, SetTextShowsTheBeginningOfALongText) {
  ShowAndActivate();
  HWND field = form->Window(form->second);
  SetFocus(field);
  form->second->SetText(std::string(100, '7'));
  SendMessageA(field, EM_SETSEL, 100, 100);
  SendMessageA(field, EM_SCROLLCARET, 0, 0);
  SetFocus(form->Window(form->first));
  ASSERT_FALSE(form->second->Focused());
  form->second->SetText(std::string(100, '8'));
  RECT inner{};
  SendMessageA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
  const LRESULT first = SendMessageA(field, EM_POSFROMCHAR, 0, 0);
  EXPECT_EQ(static_cast<short>(LOWORD(first)), inner.left);
}

// The em height of the font the field draws in.
int EmHeight(HWND field) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(field, WM_GETFONT, 0, 0)), sizeof font, &font);
  return -font.lfHeight;
}

// What the field's tooltip shows: nothing unless the field is its tool.
std::wstring ToolTipText(const Edit& edit) {
  HWND tooltip = toolkit::testing::ToolTipOf(edit.form->window, edit.index);
  HWND field = edit.Handle();
  if (tooltip == nullptr || SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 0) return L"";
  std::wstring text(4096, L'\0');
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = GetParent(field);
  tool.uId = reinterpret_cast<UINT_PTR>(field);
  tool.lpszText = text.data();
  SendMessageW(tooltip, TTM_GETTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  text.resize(wcslen(text.c_str()));
  return text;
}

// While a field's text is too wide for the field even at the smallest size of
// its font, part of it is out of sight: the field's tooltip shows the whole
// text. While it fits there is none. The tooltip follows every change of the
// text, whether the user's or SetText's, and of the field's size.
TEST_F(ToolkitWin32, ATooltipShowsAWholeTextThatIsCutEvenAtTheSmallestSize) {
  ShowAndActivate();
  HWND field = form->Window(form->second);
  // The fields are 200 pixels wide with 16-pixel Arial, which shrinks to 5
  // pixels: 120 digits are wider even then, 6 are much narrower.
  const std::string wide = "3." + std::string(118, '9');
  const std::wstring wide_shown(wide.begin(), wide.end());
  form->second->SetText("100.00");
  EXPECT_EQ(ToolTipText(*form->second), L"");
  form->second->SetText(wide);
  EXPECT_EQ(ToolTipText(*form->second), wide_shown);
  form->second->SetText("5");
  EXPECT_EQ(ToolTipText(*form->second), L"");

  // Typed by the user, character by character, then deleted again.
  SetFocus(field);
  SendMessageA(field, EM_SETSEL, 1, 1);
  for (const char typed : wide.substr(1)) SendMessageA(field, WM_CHAR, typed, 0);
  EXPECT_EQ(ToolTipText(*form->second), L"5" + wide_shown.substr(1));
  SendMessageA(field, EM_SETSEL, 6, -1);
  SendMessageA(field, WM_CHAR, '\b', 0);
  EXPECT_EQ(form->second->Text(), "5.9999");
  EXPECT_EQ(ToolTipText(*form->second), L"");

  // A wider field makes a text fit; back, it does not.
  form->second->SetText(wide);
  SetWindowPos(field, nullptr, 0, 0, 2000, 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ToolTipText(*form->second), L"");
  SetWindowPos(field, nullptr, 0, 0, 200, 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ToolTipText(*form->second), wide_shown);
  // A font given from outside gives way to the field's own, in the size
  // that fits: the text is still cut.
  const int fitted = EmHeight(field);
  HFONT small = CreateFontA(-2, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessageA(field, WM_SETFONT, reinterpret_cast<WPARAM>(small), TRUE);
  EXPECT_NE(reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)), small);
  EXPECT_EQ(EmHeight(field), fitted);
  EXPECT_EQ(ToolTipText(*form->second), wide_shown);
  DeleteObject(small);

  // Tab still moves the focus out of a field that has a tooltip.
  ASSERT_TRUE(form->second->Focused());
  PostMessageA(field, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(PumpUntil([&] { return form->first->Focused(); }));
}

// The work area: the screen less the task bar.
RECT WorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// A tooltip shows a long text cut after a few hundred characters, with the
// whole length, in lines that fit the work area: a pasted page of digits has
// no blank to break its lines at, and the tooltip control breaks none
// elsewhere.
TEST_F(ToolkitWin32, ATooltipOfALongTextIsCutAndBrokenIntoLinesThatFitTheWorkArea) {
  ShowAndActivate();
  HWND field = form->Window(form->second);
  // Two thousand digits: the system's edit control takes seconds for a
  // hundred thousand under Wine.
  form->second->SetText(std::string(2000, '7'));
  std::vector<std::wstring> lines;
  std::wstringstream tip(ToolTipText(*form->second));
  for (std::wstring line; std::getline(tip, line, L'\n');) lines.push_back(line);
  std::wstring joined;
  for (const std::wstring& line : lines) joined += line;
  EXPECT_EQ(joined, std::wstring(300, L'7') + L"\u2026 (2000 characters)");
  HWND tooltip = toolkit::testing::ToolTipOf(form->window, form->second->index);
  ASSERT_NE(tooltip, nullptr);

  // The tooltip as it shows when the pointer rests on the field.
  RECT screen{};
  GetWindowRect(field, &screen);
  const POINT middle{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
  SetCursorPos(middle.x, middle.y);
  POINT client = middle;
  ScreenToClient(field, &client);
  // One move: each further move of the pointer would start the tooltip's
  // delay again.
  SendMessageW(field, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tooltip) != FALSE; }))
      << "the tooltip did not show";
  RECT shown{};
  GetWindowRect(tooltip, &shown);
  const RECT area = WorkArea();
  EXPECT_TRUE(shown.left >= area.left && shown.right <= area.right && shown.top >= area.top &&
              shown.bottom <= area.bottom)
      << "the tooltip from " << shown.left << "," << shown.top << " to " << shown.right << ","
      << shown.bottom << ", the work area to " << area.right << "," << area.bottom;
  // Some 300 digits are wider than the screen: several lines, each as wide
  // as the tooltip's text area at most, in the tooltip's font, and all of
  // them in the tooltip's height.
  EXPECT_GE(lines.size(), 2u);
  RECT text_area = shown;
  SendMessageW(tooltip, TTM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&text_area));
  HDC dc = GetDC(tooltip);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(tooltip, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  for (const std::wstring& line : lines) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &extent);
    EXPECT_LE(extent.cx, text_area.right - text_area.left) << "a line of " << line.size();
  }
  SelectObject(dc, previous);
  ReleaseDC(tooltip, dc);
  EXPECT_GE(shown.bottom - shown.top, static_cast<LONG>(lines.size()) * metrics.tmHeight);
}

// Whether every character of the field's text lies inside the control's
// formatting rectangle, by the control's own positions of its characters.
testing::AssertionResult ShowsWholeText(HWND field) {
  RECT inner{};
  SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
  const int length = GetWindowTextLengthW(field);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), length + 1)));
  HDC dc = GetDC(field);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(field, WM_GETFONT, 0, 0)));
  testing::AssertionResult result = testing::AssertionSuccess();
  for (int i = 0; i < length; ++i) {
    const int x = static_cast<short>(LOWORD(SendMessageW(field, EM_POSFROMCHAR, i, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, &text[static_cast<std::size_t>(i)], 1, &extent);
    if (x < inner.left || x + extent.cx > inner.right) {
      result = testing::AssertionFailure()
               << "character " << i << " at " << x << " to " << x + extent.cx << ", the field from "
               << inner.left << " to " << inner.right;
      break;
    }
  }
  SelectObject(dc, previous);
  ReleaseDC(field, dc);
  return result;
}

// How far the middle of the field's line of text (the control's own top of
// its first character, and the font's height) lies below the middle of the
// field's window, in pixels.
double LineBelowMiddle(HWND field) {
  HDC dc = GetDC(field);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(field, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(field, dc);
  POINT top{0, static_cast<short>(HIWORD(SendMessageW(field, EM_POSFROMCHAR, 0, 0)))};
  ClientToScreen(field, &top);
  RECT frame{};
  GetWindowRect(field, &frame);
  return top.y + metrics.tmHeight / 2.0 - (frame.top + frame.bottom) / 2.0;
}

// A text wider than the field is drawn in a smaller size of the field's font,
// just small enough to show every character, in the middle of the field's
// height as the stored size is; a text that fits again goes back to the
// stored size. The caret and the selection stay where they were.
// The fields are the program's: 285 x 75 pixels, 64-pixel Arial.
TEST_F(ToolkitWin32, AWideTextIsDrawnSmallerToShowEveryCharacter) {
  const toolkit::Font arial64{"Arial", -64, toolkit::Charset::EastEurope,
                              toolkit::Color::Rgb(0, 0, 255)};
  Remake(arial64, 285, 75);
  ShowAndActivate();
  HWND mm = form->Window(form->first);
  HWND mil = form->Window(form->second);
  RECT before{};
  GetWindowRect(mil, &before);
  struct Row {
    const char* text;
    bool smaller;
  };
  const Row rows[] = {
      {"100.00", false},
      {"393700.79", true},
      {"393700787.40", true},
      {"3.93700787401575E21", true},
      {"-3.93700787401575E22", true},
      {"2.54", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    form->second->SetText(row.text);
    EXPECT_TRUE(ShowsWholeText(mil));
    if (row.smaller) {
      EXPECT_LT(EmHeight(mil), 64);
    } else {
      EXPECT_EQ(EmHeight(mil), 64);
    }
    EXPECT_EQ(ToolTipText(*form->second), L"");
    EXPECT_LE(std::abs(LineBelowMiddle(mil)), 1.0) << "at " << EmHeight(mil) << " pixels";
    if (row.smaller) {
      // The space above the smaller line, inside the field's 2-pixel edge,
      // is the field's: drawn over, it is drawn again in its background.
      HDC dc = GetWindowDC(mil);
      const RECT above{2, 2, 20, 3};
      FillRect(dc, &above, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      RedrawWindow(mil, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
      EXPECT_EQ(GetPixel(dc, 10, 2), RGB(192, 192, 192));
      ReleaseDC(mil, dc);
    }
    RECT now{};
    GetWindowRect(mil, &now);
    EXPECT_EQ(now.bottom - now.top, before.bottom - before.top);
  }

  // The field being typed in, with its caret after the last character.
  form->first->SetText("");
  for (const char typed : std::string("1234567890123")) SendMessageA(mm, WM_CHAR, typed, 0);
  EXPECT_LT(EmHeight(mm), 64);
  EXPECT_TRUE(ShowsWholeText(mm));
  EXPECT_EQ(form->first->Selection(), std::make_pair(13, 13));
  // A digit typed in the middle: the caret stays after it.
  const int typed_size = EmHeight(mm);
  SendMessageA(mm, EM_SETSEL, 2, 2);
  SendMessageA(mm, WM_CHAR, '4', 0);
  EXPECT_LT(EmHeight(mm), typed_size);
  EXPECT_EQ(form->first->Selection(), std::make_pair(3, 3));
  EXPECT_TRUE(ShowsWholeText(mm));
  // A narrower field: the selection stays.
  SendMessageA(mm, EM_SETSEL, 4, 7);
  SetWindowPos(mm, nullptr, 0, 0, 225, 75, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_LT(EmHeight(mm), typed_size - 1);
  EXPECT_EQ(form->first->Selection(), std::make_pair(4, 7));
  EXPECT_TRUE(ShowsWholeText(mm));
  EXPECT_LE(std::abs(LineBelowMiddle(mm)), 1.0);
  // Back to a text that fits: the stored size, from the start of the text.
  form->first->SetText("2.54");
  EXPECT_EQ(EmHeight(mm), 64);
  EXPECT_TRUE(ShowsWholeText(mm));
}

// Whether the field shows ink of its text colour in the upper half of its
// line of text (where digits reach up, and the dots of an ellipsis do not)
// in the client columns from left to right.
bool InkInTheUpperHalf(HWND field, COLORREF ink, COLORREF background, int left, int right) {
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT line{};
  SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&line));
  const auto distance = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
  };
  HDC dc = GetDC(field);
  bool found = false;
  for (int y = line.top; y < (line.top + line.bottom) / 2 && !found; ++y) {
    for (int x = left; x <= right && !found; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      const int to_ink = distance(pixel, ink);
      found = to_ink < distance(pixel, background) && to_ink < distance(pixel, RGB(0, 0, 0));
    }
  }
  ReleaseDC(field, dc);
  return found;
}

// A text too wide even at the smallest size is cut: an ellipsis covers each
// edge where the text goes on out of sight, in place of the digits cut
// there.
TEST_F(ToolkitWin32, ACutTextShowsAnEllipsisAtTheCutEdge) {
  const toolkit::Font arial64{"Arial", -64, toolkit::Charset::EastEurope,
                              toolkit::Color::Rgb(0, 0, 255)};
  Remake(arial64, 285, 75);
  ShowAndActivate();
  HWND mil = form->Window(form->second);
  RECT client{};
  GetClientRect(mil, &client);
  const COLORREF blue = RGB(0, 0, 255), silver = RGB(192, 192, 192);
  // The edges' last 12 columns: wider than a digit at the smallest size.
  const auto high_at_left = [&] { return InkInTheUpperHalf(mil, blue, silver, 0, 11); };
  const auto high_at_right = [&] {
    return InkInTheUpperHalf(mil, blue, silver, client.right - 12, client.right - 1);
  };
  form->second->SetText(std::string(80, '1'));
  EXPECT_TRUE(high_at_left());
  EXPECT_FALSE(high_at_right()) << "no ellipsis where the end is cut";
  SendMessageW(mil, EM_SETSEL, 80, 80);
  SendMessageW(mil, EM_SCROLLCARET, 0, 0);
  EXPECT_FALSE(high_at_left()) << "no ellipsis where the start is cut";
  EXPECT_TRUE(high_at_right());
}

// Puts text on the clipboard as Unicode text, as other programs do.
void SetClipboardText(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

TEST_F(ToolkitWin32, APasteIsTakenWholeBeyondTheControlsDefaultLimit) {
  ShowAndActivate();
  HWND field = form->Window(form->first);
  SendMessageA(field, EM_SETSEL, 0, -1);
  // The classic edit control stops at 30,000 characters unless told.
  SetClipboardText(std::wstring(40000, L'7'));
  SendMessageA(field, WM_PASTE, 0, 0);
  const std::string text = form->first->Text();
  EXPECT_EQ(text.size(), 40000u);
  EXPECT_EQ(text.find_first_not_of('7'), std::string::npos);
}

// A character without an exact form in the code page must not be read as a
// look-alike: the field shows "10⁴", which is no number, and must not give
// 104.
TEST_F(ToolkitWin32, TheTextIsReadWithoutMappingCharactersToLookAlikes) {
  if (GetACP() != 1252) GTEST_SKIP() << "the rows are for code page 1252, not " << GetACP();
  ShowAndActivate();
  HWND field = form->Window(form->first);
  struct Row {
    const wchar_t* pasted;
    std::string read;
  };
  const Row rows[] = {
      {L"10\u2074", "10?"},                   // superscript four
      {L"\uFF12\uFF0E\uFF15\uFF14", "????"},  // fullwidth "2.54"
      {L"1\u20442", "1?2"},                   // fraction slash
      {L"\u00BD", "\xBD"},                    // "½" is in code page 1252
      {L"2.54", "2.54"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.read);
    SendMessageA(field, EM_SETSEL, 0, -1);
    SetClipboardText(row.pasted);
    SendMessageA(field, WM_PASTE, 0, 0);
    EXPECT_EQ(form->first->Text(), row.read);
  }
}

TEST_F(ToolkitWin32, CtrlASelectsTheWholeText) {
  ShowAndActivate();
  form->first->SetText("12.5");
  HWND field = form->Window(form->first);
  SendMessageA(field, EM_SETSEL, 2, 2);
  std::vector<int> seen;
  form->first->OnKeyPress = [&](char& key) { seen.push_back(static_cast<unsigned char>(key)); };
  form->log.clear();
  SendMessageA(field, WM_CHAR, 1, 0);  // Ctrl+A
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_EQ(form->first->SelStart(), 0);
  EXPECT_EQ(form->first->SelLength(), 4);
  EXPECT_EQ(form->first->Text(), "12.5");
  EXPECT_TRUE(form->log.empty()) << form->log.front();
  // OnKeyPress may still swallow it.
  form->first->OnKeyPress = [](char& key) { key = 0; };
  SendMessageA(field, EM_SETSEL, 2, 2);
  SendMessageA(field, WM_CHAR, 1, 0);
  EXPECT_EQ(form->first->SelLength(), 0);
}

TEST_F(ToolkitWin32, KeyPreviewRunsBeforeTheFieldAndMayWithholdTheKey) {
  ShowAndActivate();
  form->first->SetText("abc");
  HWND field = form->Window(form->first);
  SendMessageA(field, EM_SETSEL, 0, 0);
  form->log.clear();

  form->withheld_key = VK_DELETE;
  SendMessageA(field, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(form->first->Text(), "abc");
  form->withheld_key = 0;
  SendMessageA(field, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(form->first->Text(), "bc");
  EXPECT_EQ(form->log, (std::vector<std::string>{"key down 46", "key down 46", "first change bc"}));
  // Alt held: WM_SYSKEYDOWN reaches the preview as well.
  form->log.clear();
  SendMessageA(field, WM_SYSKEYDOWN, 'X', 1 << 29);
  EXPECT_EQ(form->log, (std::vector<std::string>{"key down 88"}));
}

TEST_F(ToolkitWin32, TabMovesTheFocusWithoutKeyEventsAndSelectsTheWholeText) {
  ShowAndActivate();
  form->second->SetText("100.00");
  form->log.clear();
  PostMessageA(form->Window(form->first), WM_KEYDOWN, VK_TAB, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->second->Focused(); }));
  EXPECT_EQ(form->log, (std::vector<std::string>{"second enter"}));
  EXPECT_EQ(form->second->SelStart(), 0);
  EXPECT_EQ(form->second->SelLength(), 6);
  EXPECT_EQ(toolkit::testing::ActiveField(form->window), 1);

  // Giving the focus back to the field that has it enters nothing.
  form->log.clear();
  SetFocus(form->Window(form->second));
  toolkit::testing::ProcessMessages();
  EXPECT_TRUE(form->log.empty());
}

// A left-button press enters the field with the caret where the user
// clicked; an entry by Tab afterwards selects the whole text again.
TEST_F(ToolkitWin32, ALeftClickEntersWithTheCaretAtTheClickAndTabSelectsTheWholeTextAgain) {
  ShowAndActivate();
  form->second->SetText("100.00");
  HWND first = form->Window(form->first);
  HWND second = form->Window(form->second);
  form->log.clear();
  SendMessageA(second, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(second, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  ASSERT_TRUE(form->second->Focused());
  EXPECT_EQ(form->log, (std::vector<std::string>{"second enter"}));
  EXPECT_EQ(form->second->Selection(), std::make_pair(0, 0));
  for (const auto& [from, to] : {std::pair{second, form->first}, std::pair{first, form->second}}) {
    PostMessageA(from, WM_KEYDOWN, VK_TAB, 0);
    ASSERT_TRUE(PumpUntil([&] { return to->Focused(); }));
    EXPECT_EQ(to->SelStart(), 0) << form->Name(to);
    EXPECT_EQ(to->SelLength(), static_cast<int>(to->Text().size())) << form->Name(to);
  }
}

TEST_F(ToolkitWin32, ActivatingTheWindowAgainEntersNoField) {
  ShowAndActivate();
  EXPECT_EQ(form->log, (std::vector<std::string>{"first enter"}));
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE | WS_CAPTION, 500, 500,
                               100, 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(PumpUntil([&] { return !form->first->Focused(); }));
  SetForegroundWindow(toolkit::testing::WindowOf(form->window));
  ASSERT_TRUE(PumpUntil([&] { return form->first->Focused(); }));
  DestroyWindow(other);
  EXPECT_EQ(form->log, (std::vector<std::string>{"first enter"}));
}

// Waits for the error box, reads it and presses OK.
struct ErrorBoxReader {
  std::string title;
  std::string text;
  bool found = false;

  void Run(const std::string& expected_title) {
    for (int i = 0; i < 500 && !found; ++i) {
      HWND box = FindWindowA("#32770", expected_title.c_str());
      if (box != nullptr) {
        found = true;
        char buffer[256] = {};
        GetWindowTextA(box, buffer, sizeof buffer);
        title = buffer;
        // The message is the box's static text that is not the icon.
        EnumChildWindows(
            box,
            [](HWND child, LPARAM data) -> BOOL {
              char name[16] = {}, content[256] = {};
              GetClassNameA(child, name, sizeof name);
              GetWindowTextA(child, content, sizeof content);
              if (lstrcmpiA(name, "Static") == 0 && content[0] != '\0') {
                *reinterpret_cast<std::string*>(data) = content;
              }
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(10);
    }
  }
};

TEST_F(ToolkitWin32, AFailureEscapingAHandlerIsShownInTheErrorBoxAndEventsGoOn) {
  ShowAndActivate();
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"boom", "boom."},                     // "m" is above ".": a full stop is added
      {"Invalid input.", "Invalid input."},  // already ends with "."
      {"100 %", "100 %"},                    // "%" is below "."
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.message);
    form->first->OnChange = [&] { throw std::runtime_error(row.message); };
    ErrorBoxReader reader;
    std::thread watcher([&] { reader.Run(ProgramTitle()); });
    form->first->SetText(std::string("text ") + row.message);
    watcher.join();
    EXPECT_TRUE(reader.found);
    EXPECT_EQ(reader.title, ProgramTitle());
    EXPECT_EQ(reader.text, row.shown);
    // The text was set, and events are delivered on.
    EXPECT_EQ(form->first->Text(), std::string("text ") + row.message);
  }
  form->first->OnChange = [this] { form->log.push_back("after"); };
  form->first->SetText("later");
  EXPECT_EQ(form->log.back(), "after");
}

// A change of the user's colour scheme (SetSysColors, which sends
// WM_SYSCOLORCHANGE to every top-level window) shows at once in the face of
// the window: clBtnFace is the system colour of the moment, and the window
// is drawn again without being asked to.
TEST_F(ToolkitWin32, TheFaceFollowsAChangeOfTheSystemColours) {
  ShowAndActivate();
  HWND window = toolkit::testing::WindowOf(form->window);
  const int face_index = COLOR_BTNFACE;
  const COLORREF start = GetSysColor(face_index);
  struct RestoreAtEnd {
    int index;
    COLORREF color;
    ~RestoreAtEnd() { SetSysColors(1, &index, &color); }
  } restore{face_index, start};
  const auto drawn_face = [window] {
    HDC dc = GetDC(window);
    const COLORREF pixel = GetPixel(dc, 250, 90);  // right of the fields, below them
    ReleaseDC(window, dc);
    return pixel;
  };
  ASSERT_TRUE(PumpUntil([&] { return drawn_face() == start; }));
  for (const COLORREF face : {RGB(0x2A, 0x2B, 0x2C), RGB(0xD4, 0xD0, 0xC8), start}) {
    SCOPED_TRACE(face);
    ASSERT_TRUE(SetSysColors(1, &face_index, &face));
    EXPECT_TRUE(PumpUntil([&] { return drawn_face() == face; }))
        << std::hex << "drawn " << drawn_face() << ", wanted " << face;
  }
}

// Sets the user's decimal symbol, as the regional settings do.
void SetUserDecimalSymbol(const char* symbol) {
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol));
}

// Both notices reach OnRegionalSettingsChange, and only they: the handler
// sees the symbol just set, read under the user's defaults again.
TEST_F(ToolkitWin32, RegionalSettingsNoticesArePassedOnWithTheNewSymbol) {
  HWND application_window = toolkit::testing::WindowOf(*g_application);
  std::vector<std::string> seen;
  form->OnRegionalSettingsChange = [&] { seen.push_back(user_locale::UserDecimalSymbol()); };

  SetUserDecimalSymbol(",");
  SendMessageA(application_window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));
  SetUserDecimalSymbol(".");
  SendMessageA(application_window, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  form->OnRegionalSettingsChange = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{",", "."}));
}

TEST_F(ToolkitWin32, TheRequestingHandlerRunsToItsEndAndNothingRunsAfterTheLoop) {
  bool handler_finished = false;
  form->OnKeyDown = [&](std::uint16_t& key) {
    if (key != VK_ESCAPE) return;
    g_application->Terminate();
    EXPECT_TRUE(EndRequested());
    handler_finished = true;
  };
  form->first->OnEnter = [&] {
    // The first activation: Escape from the field, as a user presses it.
    PostMessageA(form->Window(form->first), WM_KEYDOWN, VK_ESCAPE, 0);
  };
  std::vector<std::string> after;
  form->first->OnChange = [&] {
    if (EndRequested()) after.push_back("change");
  };
  EXPECT_EQ(g_application->Run(), 0);
  EXPECT_TRUE(handler_finished);
  EXPECT_TRUE(toolkit::testing::HandlersClosed(*g_application));
  EXPECT_TRUE(after.empty());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  g_argc = argc;
  g_argv = argv;
  return RUN_ALL_TESTS();
}
