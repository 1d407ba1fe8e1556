// Looks at another program's windows from the outside, the way any Windows
// program can: it finds a top-level window by the start of its title and asks
// it and its children for their state with ordinary window messages. Used by
// the Wine tests and the start-up bench; the program under test is not
// changed for them.
//
//   window_probe wait TITLE [SECONDS]     wait until a visible window appears
//   window_probe gone TITLE [SECONDS]     wait until no such window exists
//   window_probe popup [SECONDS]          wait until a popup menu is open
//   window_probe nopopup [SECONDS]        wait until no popup menu is open
//   window_probe state TITLE              window, owner, focus, children, labels
//   window_probe accessible TITLE         names and roles that MSAA gives the
//                                         window's client area and its fields
//   window_probe colors TITLE             colours on the screen, per child
//   window_probe area TITLE X Y W H       colours of a rectangle of the client area
//   window_probe broadcast intl|taskbar   WM_SETTINGCHANGE or "TaskbarCreated"
//   window_probe restore|minimize|taskbar-close TITLE
//                                         Restore, Minimize or Close from the
//                                         task-bar entry's menu
//   window_probe close TITLE              WM_CLOSE, as from the close button
//   window_probe tip TITLE [SECONDS]      wait until a tooltip of the window's
//                                         program is shown; prints its text,
//                                         a tip= line each, the widest line's
//                                         width, its window and the work area
//   window_probe notip TITLE [SECONDS]    wait until the program shows none
//   window_probe tools TITLE              how many tools the program's tooltip
//                                         controls have
//   window_probe caret TITLE              the caret of the window's thread and
//                                         the window that has it, on the screen
//   window_probe hear TITLE [SECONDS]     listen, as an MSAA screen reader does
//                                         out of the program's process, for a
//                                         change of a field's description;
//                                         prints "listening", then the field
//                                         of the first one heard and the
//                                         description MSAA gives it
//   window_probe extents TITLE            where each field's text lies: the
//                                         left edges of its first and of its
//                                         last two characters, and its client
//                                         area
//   window_probe lineheight FACE HEIGHT CHARSET   the line height of a font here
//   window_probe resources EXE            EXE's main icon and version resources
//   window_probe run SHOW EXE             run EXE with a show request; its exit code
//   window_probe startup COUNT TITLE EXE [TITLE EXE ...]
//                                         start-up times in ms, COUNT rounds:
//                                         from CreateProcess until the window is
//                                         shown and idle; each is then closed
//
// state prints key=value lines; children are listed in order of their top
// edge, then their left edge (child0, child1, ...), static text windows apart
// from the others (label0, label1, ...).
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Found {
  const char* prefix;
  bool visible_only;
  HWND window;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM data) {
  Found& found = *reinterpret_cast<Found*>(data);
  if (found.visible_only && !IsWindowVisible(window)) return TRUE;
  char title[512];
  GetWindowTextA(window, title, sizeof title);
  if (std::strncmp(title, found.prefix, std::strlen(found.prefix)) != 0) return TRUE;
  found.window = window;
  return FALSE;
}

HWND FindTopLevel(const char* prefix, bool visible_only) {
  Found found{prefix, visible_only, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

std::string TextOf(HWND window) {
  // WM_GETTEXT is marshalled between processes; GetWindowText is not.
  const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied =
      SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

void PrintRect(const char* key, const RECT& r) {
  std::printf("%s=%ld,%ld,%ld,%ld\n", key, r.left, r.top, r.right, r.bottom);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
  auto& children = *reinterpret_cast<std::vector<HWND>*>(data);
  if (GetParent(child) != nullptr) children.push_back(child);
  return TRUE;
}

// The window's direct children, by their top and then their left edge: the
// static text windows (labels), or all others.
std::vector<HWND> ChildrenOf(HWND window, bool labels = false) {
  std::vector<HWND> all;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> children;
  for (HWND child : all) {
    const bool label = _stricmp(ClassOf(child).c_str(), "Static") == 0;
    if (GetParent(child) == window && label == labels) children.push_back(child);
  }
  auto origin = [](HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return std::make_pair(r.top, r.left);
  };
  std::stable_sort(children.begin(), children.end(),
                   [&](HWND a, HWND b) { return origin(a) < origin(b); });
  return children;
}

RECT RectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

HWND WaitFor(const char* title, double seconds, bool present) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindTopLevel(title, present);
    if ((window != nullptr) == present) return window ? window : HWND_DESKTOP;
    if (GetTickCount() - start > seconds * 1000) return nullptr;
    Sleep(20);
  }
}

// Waits until a popup menu is open (open true) or none is (open false).
bool WaitForPopupMenu(double seconds, bool open) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND menu = FindWindowA("#32768", nullptr);  // the class of popup menus
    if ((menu != nullptr && IsWindowVisible(menu)) == open) return true;
    if (GetTickCount() - start > seconds * 1000) return false;
    Sleep(20);
  }
}

int State(const char* title) {
  HWND window = FindTopLevel(title, false);
  if (!window) {
    std::printf("found=0\n");
    return 1;
  }
  std::printf("found=1\n");
  std::printf("title=%s\n", TextOf(window).c_str());
  std::printf("class=%s\n", ClassOf(window).c_str());
  std::printf("visible=%d\niconic=%d\nzoomed=%d\nenabled=%d\n", IsWindowVisible(window) ? 1 : 0,
              IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0, IsWindowEnabled(window) ? 1 : 0);
  std::printf("style=0x%08lX\nexstyle=0x%08lX\n",
              static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)));
  RECT r;
  GetWindowRect(window, &r);
  PrintRect("window", r);
  GetClientRect(window, &r);
  std::printf("client=%ld,%ld\n", r.right, r.bottom);
  // The desktop's work area: the screen without the task bar.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  PrintRect("workarea", r);
  std::printf("foreground=%d\n", GetForegroundWindow() == window ? 1 : 0);

  HWND owner = GetWindow(window, GW_OWNER);
  std::printf("owner=%d\n", owner ? 1 : 0);
  if (owner) {
    std::printf("owner.title=%s\n", TextOf(owner).c_str());
    std::printf("owner.visible=%d\nowner.iconic=%d\n", IsWindowVisible(owner) ? 1 : 0,
                IsIconic(owner) ? 1 : 0);
    std::printf("owner.exstyle=0x%08lX\n",
                static_cast<unsigned long>(GetWindowLongA(owner, GWL_EXSTYLE)));
    GetWindowRect(owner, &r);
    PrintRect("owner.window", r);
  }

  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);

  const std::vector<HWND> children = ChildrenOf(window);
  std::printf("children=%zu\n", children.size());
  int focus = -1;
  for (std::size_t i = 0; i < children.size(); ++i) {
    HWND child = children[i];
    if (child == gui.hwndFocus) focus = static_cast<int>(i);
    const std::string key = "child" + std::to_string(i);
    std::printf("%s.class=%s\n", key.c_str(), ClassOf(child).c_str());
    std::printf("%s.text=%s\n", key.c_str(), TextOf(child).c_str());
    PrintRect((key + ".rect").c_str(), RectInClient(window, child));
    RECT screen;
    GetWindowRect(child, &screen);
    PrintRect((key + ".screen").c_str(), screen);
    if (_stricmp(ClassOf(child).c_str(), "Edit") == 0) {
      // With null arguments EM_GETSEL answers in its result, across processes.
      const DWORD sel = static_cast<DWORD>(SendMessageA(child, EM_GETSEL, 0, 0));
      std::printf("%s.selection=%u,%u\n", key.c_str(), LOWORD(sel), HIWORD(sel));
    }
  }
  std::printf("focus=%d\n", focus);
  const std::vector<HWND> labels = ChildrenOf(window, true);
  std::printf("labels=%zu\n", labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string key = "label" + std::to_string(i);
    std::printf("%s.text=%s\n", key.c_str(), TextOf(labels[i]).c_str());
    PrintRect((key + ".rect").c_str(), RectInClient(window, labels[i]));
  }
  return 0;
}

// The name and role of the standard MSAA object of window's client area (of a
// control: the control itself), as assistive technology reads them.
void PrintAccessible(const std::string& key, HWND window) {
  IAccessible* accessible = nullptr;
  const HRESULT found =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&accessible));
  if (FAILED(found)) {
    std::printf("%s.found=0x%08lX\n", key.c_str(), static_cast<unsigned long>(found));
    return;
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string utf8;
  if (accessible->get_accName(self, &name) == S_OK && name != nullptr) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    utf8.assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(std::strlen(utf8.c_str()));
  }
  SysFreeString(name);
  VARIANT role;
  VariantInit(&role);
  const bool has_role = accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4;
  std::printf("%s.name=%s\n%s.role=%ld\n", key.c_str(), utf8.c_str(), key.c_str(),
              has_role ? role.lVal : -1L);
  accessible->Release();
}

int Accessible(const char* title) {
  HWND window = FindTopLevel(title, false);
  if (!window) return 1;
  CoInitialize(nullptr);
  PrintAccessible("client", window);
  const std::vector<HWND> children = ChildrenOf(window);
  for (std::size_t i = 0; i < children.size(); ++i) {
    PrintAccessible("child" + std::to_string(i), children[i]);
  }
  CoUninitialize();
  return 0;
}

// The first description change heard: whose, and the description MSAA gives.
HWND g_heard_window = nullptr;
HWND g_heard_field = nullptr;
std::string g_heard;

void CALLBACK Heard(HWINEVENTHOOK /*hook*/, DWORD /*event*/, HWND window, LONG object, LONG child,
                    DWORD /*thread*/, DWORD /*time*/) {
  if (g_heard_field != nullptr || GetParent(window) != g_heard_window) return;
  g_heard_field = window;
  IAccessible* accessible = nullptr;
  VARIANT item;
  VariantInit(&item);
  if (FAILED(AccessibleObjectFromEvent(window, object, child, &accessible, &item))) return;
  BSTR description = nullptr;
  if (SUCCEEDED(accessible->get_accDescription(item, &description)) && description != nullptr) {
    char text[512] = {};
    WideCharToMultiByte(CP_ACP, 0, description, -1, text, sizeof text, nullptr, nullptr);
    g_heard = text;
    SysFreeString(description);
  }
  accessible->Release();
}

int Hear(const char* title, double seconds) {
  g_heard_window = FindTopLevel(title, true);
  if (!g_heard_window) return 1;
  CoInitialize(nullptr);
  // Every process's events, sorted out by window: Wine 8 delivers none to a
  // hook made for the program's process id alone.
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                      Heard, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (hook == nullptr) {
    std::printf("hook=none\n");
    return 1;
  }
  std::printf("listening\n");
  std::fflush(stdout);
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  while (g_heard_field == nullptr && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  UnhookWinEvent(hook);
  CoUninitialize();
  if (g_heard_field == nullptr) {
    std::printf("heard=nothing\n");
    return 1;
  }
  const std::vector<HWND> fields = ChildrenOf(g_heard_window);
  const auto index = std::find(fields.begin(), fields.end(), g_heard_field) - fields.begin();
  std::printf("heard=child%ld\ndescription=%s\n", static_cast<long>(index), g_heard.c_str());
  return 0;
}

// The colours of a screen area: the most frequent one, and the most frequent
// one that differs from it by more than a little in some channel.
void PrintColors(const char* key, const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  GdiFlush();
  std::map<unsigned, int> counts;
  const auto* pixels = static_cast<const unsigned*>(bits);
  for (int i = 0; i < width * height; ++i) ++counts[pixels[i] & 0xFFFFFF];
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  unsigned background = 0, ink = 0;
  int most = -1;
  for (const auto& [color, count] : counts) {
    if (count > most) most = count, background = color;
  }
  auto channel = [](unsigned c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  most = -1;
  for (const auto& [color, count] : counts) {
    int distance = 0;
    for (int shift : {0, 8, 16}) {
      distance = std::max(distance, std::abs(channel(color, shift) - channel(background, shift)));
    }
    if (distance > 64 && count > most) most = count, ink = color;
  }
  // DIB pixels are 0x00RRGGBB.
  std::printf("%s.background=%06X\n%s.ink=%06X\n%s.ink_pixels=%d\n", key, background, key, ink, key,
              std::max(most, 0));
}

int Colors(const char* title) {
  HWND window = FindTopLevel(title, true);
  if (!window) return 1;
  RECT client;
  GetClientRect(window, &client);
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  PrintColors("client", client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::printf("btnface=%02X%02X%02X\n", GetRValue(face), GetGValue(face), GetBValue(face));
  const std::vector<HWND> children = ChildrenOf(window);
  for (std::size_t i = 0; i < children.size(); ++i) {
    RECT inner;
    GetClientRect(children[i], &inner);
    MapWindowPoints(children[i], HWND_DESKTOP, reinterpret_cast<POINT*>(&inner), 2);
    PrintColors(("child" + std::to_string(i)).c_str(), inner);
  }
  return 0;
}

int Area(const char* title, int left, int top, int width, int height) {
  HWND window = FindTopLevel(title, true);
  if (!window) return 1;
  POINT origin{left, top};
  ClientToScreen(window, &origin);
  PrintColors("area", RECT{origin.x, origin.y, origin.x + width, origin.y + height});
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::printf("btnface=%02X%02X%02X\n", GetRValue(face), GetGValue(face), GetBValue(face));
  return 0;
}

// The tooltip controls of one process: the first one shown, and the number
// of tools of all of them.
struct Tips {
  DWORD process;
  HWND shown;
  LRESULT tools;
};

BOOL CALLBACK CountTips(HWND window, LPARAM data) {
  Tips& tips = *reinterpret_cast<Tips*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != tips.process) return TRUE;
  if (_stricmp(ClassOf(window).c_str(), "tooltips_class32") != 0) return TRUE;
  tips.tools += SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
  if (tips.shown == nullptr && IsWindowVisible(window)) tips.shown = window;
  return TRUE;
}

// The tooltip controls of the program of the window titled title.
bool TipsOf(const char* title, Tips& tips) {
  HWND window = FindTopLevel(title, false);
  if (!window) return false;
  tips = Tips{0, nullptr, 0};
  GetWindowThreadProcessId(window, &tips.process);
  EnumWindows(CountTips, reinterpret_cast<LPARAM>(&tips));
  return true;
}

// Waits until the program of the window titled title shows a tooltip (shown
// true) or none (shown false). With a tooltip, prints its text.
int Tip(const char* title, double seconds, bool shown) {
  Tips tips{};
  const DWORD start = GetTickCount();
  for (;;) {
    if (!TipsOf(title, tips)) return 2;
    if ((tips.shown != nullptr) == shown || GetTickCount() - start > seconds * 1000) break;
    Sleep(20);
  }
  if (shown && tips.shown != nullptr) {
    // A tooltip control's text is the text of the tip it shows: a line
    // each. The widest of them in the system's tooltip font (the status
    // font), and the tooltip window and the work area, in screen pixels.
    const std::string text = TextOf(tips.shown);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfStatusFont);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    long widest = 0;
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      std::printf("tip=%s\n", line.c_str());
      SIZE extent{};
      GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &extent);
      widest = std::max(widest, static_cast<long>(extent.cx));
      start = end + 1;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    std::printf("tip.widest=%ld\n", widest);
    RECT shown_rect{}, area{};
    GetWindowRect(tips.shown, &shown_rect);
    PrintRect("tip.window", shown_rect);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    PrintRect("workarea", area);
  }
  return (tips.shown != nullptr) == shown ? 0 : 1;
}

// The control's own positions (EM_POSFROMCHAR, which answers in its result
// across processes) of the first character and of the last two; and the
// client area, inside the border. Wine gives no position for the end of the
// text, after the last character.
int Extents(const char* title) {
  HWND window = FindTopLevel(title, false);
  if (!window) return 2;
  const std::vector<HWND> children = ChildrenOf(window);
  for (std::size_t i = 0; i < children.size(); ++i) {
    HWND child = children[i];
    if (_stricmp(ClassOf(child).c_str(), "Edit") != 0) continue;
    const std::string key = "child" + std::to_string(i);
    // The control answers for itself: the text length that Wine keeps for
    // a window of another process stays 0.
    const int length = static_cast<int>(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0));
    const auto x_of = [&](int character) {
      return static_cast<short>(LOWORD(SendMessageW(child, EM_POSFROMCHAR, character, 0)));
    };
    RECT client;
    GetClientRect(child, &client);
    std::printf("%s.length=%d\n", key.c_str(), length);
    std::printf("%s.first=%d\n", key.c_str(), x_of(0));
    std::printf("%s.before_last=%d\n", key.c_str(), x_of(length - 2));
    std::printf("%s.last=%d\n", key.c_str(), x_of(length - 1));
    std::printf("%s.client=%ld,%ld\n", key.c_str(), client.right, client.bottom);
  }
  return 0;
}

// The caret of the window's thread, in screen pixels (the edit control
// makes it as high as its line of text), and the window that has it.
int Caret(const char* title) {
  HWND window = FindTopLevel(title, false);
  if (!window) return 2;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ||
      info.hwndCaret == nullptr) {
    return 1;
  }
  MapWindowPoints(info.hwndCaret, nullptr, reinterpret_cast<POINT*>(&info.rcCaret), 2);
  PrintRect("caret", info.rcCaret);
  RECT owner{};
  GetWindowRect(info.hwndCaret, &owner);
  PrintRect("caret.window", owner);
  return 0;
}

int Tools(const char* title) {
  Tips tips{};
  if (!TipsOf(title, tips)) return 2;
  std::printf("tools=%ld\n", static_cast<long>(tips.tools));
  return 0;
}

int Broadcast(const char* what) {
  DWORD_PTR result;
  if (std::strcmp(what, "intl") == 0) {
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"),
                        SMTO_ABORTIFHUNG, 5000, &result);
  } else if (std::strcmp(what, "taskbar") == 0) {
    const UINT message = RegisterWindowMessageA("TaskbarCreated");
    SendMessageTimeoutA(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  } else {
    return 2;
  }
  return 0;
}

// A command of the task-bar entry's menu, sent to the window's owner, the
// window that carries the entry.
int TaskBarCommand(const char* title, WPARAM command) {
  HWND window = FindTopLevel(title, false);
  HWND owner = window ? GetWindow(window, GW_OWNER) : nullptr;
  if (!owner) return 1;
  PostMessageA(owner, WM_SYSCOMMAND, command, 0);
  return 0;
}

int Close(const char* title) {
  HWND window = FindTopLevel(title, false);
  if (!window) return 1;
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

int LineHeight(const char* face, int height, int charset) {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           static_cast<BYTE>(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32A(screen, "0", 1, &size);
  SelectObject(screen, old);
  DeleteObject(font);
  std::printf("lineheight=%ld\npixels_per_inch=%d\n", size.cy, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  return 0;
}

// Every image of EXE's icon resource MAINICON (width x height x bits, or
// "png" for an image stored as PNG), the version resource's strings and
// whether EXE carries an application manifest.
int Resources(const char* exe) {
  HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  HRSRC group = FindResourceA(module, "MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  if (group) {
    // GRPICONDIR: reserved, type, count, then 14-byte entries whose last
    // two bytes are the RT_ICON id.
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    const int count = directory[4] | directory[5] << 8;
    for (int i = 0; i < count; ++i) {
      const BYTE* entry = directory + 6 + 14 * i;
      const int id = entry[12] | entry[13] << 8;
      HRSRC icon = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));  // RT_ICON
      if (!icon) continue;
      const auto* image = static_cast<const BYTE*>(LockResource(LoadResource(module, icon)));
      if (std::memcmp(image, "\x89PNG", 4) == 0) {
        std::printf("icon=%dx%d png\n", entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256);
      } else {
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image);
        // The icon's height counts its mask too.
        std::printf("icon=%ldx%ldx%u\n", header->biWidth, header->biHeight / 2, header->biBitCount);
      }
    }
  }
  const bool manifest = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  std::printf("manifest=%d\n", manifest ? 1 : 0);
  FreeLibrary(module);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(exe, &ignored);
  std::vector<char> info(size);
  if (size && GetFileVersionInfoA(exe, 0, size, info.data())) {
    for (const char* name :
         {"ProductName", "FileVersion", "OriginalFilename", "CompanyName", "LegalCopyright"}) {
      char* value = nullptr;
      UINT length = 0;
      const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
      if (VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
        std::printf("version.%s=%s\n", name, value);
      }
    }
  }
  return 0;
}

bool Launch(const char* exe, WORD show, PROCESS_INFORMATION* process) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  std::string command = std::string("\"") + exe + "\"";
  return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, process) != 0;
}

int Run(const char* show, const char* exe) {
  PROCESS_INFORMATION process;
  if (!Launch(exe, static_cast<WORD>(std::atoi(show)), &process)) return 126;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Milliseconds from CreateProcess until EXE has shown a window whose title
// starts with TITLE and waits for input; then the window is closed and the
// program's exit awaited. Negative when the program did not come up.
double StartupMilliseconds(const char* title, const char* exe) {
  LARGE_INTEGER frequency, start, shown;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  PROCESS_INFORMATION process;
  if (!Launch(exe, SW_SHOWNORMAL, &process)) return -1;
  WaitForInputIdle(process.hProcess, 10000);
  HWND window;
  while ((window = FindTopLevel(title, true)) == nullptr) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) return -1;
    Sleep(1);
  }
  QueryPerformanceCounter(&shown);
  PostMessageA(window, WM_CLOSE, 0, 0);
  WaitForSingleObject(process.hProcess, 10000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (code != 0) return -1;
  return 1000.0 * static_cast<double>(shown.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// COUNT rounds; each round starts every program once, in the order given in
// even rounds and in the reverse order in odd ones, so that neither program
// always follows the other's exit. Prints "round program milliseconds".
int Startup(int count, int pairs, char** titles_and_exes) {
  for (int round = 0; round < count; ++round) {
    for (int k = 0; k < pairs; ++k) {
      const int i = round % 2 == 0 ? k : pairs - 1 - k;
      const double ms = StartupMilliseconds(titles_and_exes[2 * i], titles_and_exes[2 * i + 1]);
      if (ms < 0) return 1;
      std::printf("%d %d %.3f\n", round, i, ms);
      std::fflush(stdout);
    }
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: window_probe "
               "wait|gone|popup|nopopup|state|accessible|colors|area|broadcast|restore|minimize|"
               "taskbar-close|close|tip|notip|tools|lineheight|resources|run|startup ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Real pixels at any resolution, as the program under test sees them.
  SetProcessDPIAware();
  if (argc == 2 && std::string(argv[1]) == "popup") return WaitForPopupMenu(10, true) ? 0 : 1;
  if (argc == 2 && std::string(argv[1]) == "nopopup") return WaitForPopupMenu(10, false) ? 0 : 1;
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
  if (command == "popup") return WaitForPopupMenu(std::atof(argv[2]), true) ? 0 : 1;
  if (command == "nopopup") return WaitForPopupMenu(std::atof(argv[2]), false) ? 0 : 1;
  if (command == "wait") return WaitFor(argv[2], seconds, true) ? 0 : 1;
  if (command == "gone") return WaitFor(argv[2], seconds, false) ? 0 : 1;
  if (command == "state") return State(argv[2]);
  if (command == "accessible") return Accessible(argv[2]);
  if (command == "colors") return Colors(argv[2]);
  if (command == "area" && argc == 7) {
    return Area(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                std::atoi(argv[6]));
  }
  if (command == "broadcast") return Broadcast(argv[2]);
  if (command == "resources") return Resources(argv[2]);
  if (command == "restore") return TaskBarCommand(argv[2], SC_RESTORE);
  if (command == "minimize") return TaskBarCommand(argv[2], SC_MINIMIZE);
  if (command == "taskbar-close") return TaskBarCommand(argv[2], SC_CLOSE);
  if (command == "close") return Close(argv[2]);
  if (command == "tip") return Tip(argv[2], seconds, true);
  if (command == "hear") return Hear(argv[2], seconds);
  if (command == "notip") return Tip(argv[2], seconds, false);
  if (command == "tools") return Tools(argv[2]);
  if (command == "caret") return Caret(argv[2]);
  if (command == "extents") return Extents(argv[2]);
  if (command == "lineheight" && argc == 5) {
    return LineHeight(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (command == "run" && argc == 4) return Run(argv[2], argv[3]);
  if (command == "startup" && argc >= 5 && argc % 2 == 1) {
    return Startup(std::atoi(argv[2]), (argc - 3) / 2, argv + 3);
  }
  return Usage();
}
