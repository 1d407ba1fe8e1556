// A field on Win32: the system's single-line "EDIT" control, subclassed so
// that its messages reach the toolkit's event rules: the key-down before the
// field, KeyPress on every character, and the entry when the window's
// focused field changes. A text wider than the field is drawn in a smaller
// size of the field's font, so that a result whose end would be out of sight
// cannot be misread; a text too wide even at the smallest size is cut, which
// an ellipsis at the cut edge shows, and the tooltip shows it.
//
// The control is a Unicode window, so that it keeps what was typed or pasted
// as it was; its text is read into the system code page without mapping any
// character to a look-alike. An ANSI control would turn a pasted "10⁴" into
// "104" on the way in, and the text would be read as a number that was never
// entered.
#include "toolkit/win32/win32_backend.h"
// After windows.h:
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "toolkit/rules.h"

namespace toolkit::win32 {
namespace {

// Text in code_page. In the system code page every character without an
// exact form there is turned into "?", which no number contains: the
// system's default conversion would map it to a look-alike ("⁴" to "4",
// fullwidth digits to digits). UTF-8 has a form for every character.
std::string Narrow(std::wstring_view wide, UINT code_page = CP_ACP) {
  if (wide.empty()) return std::string();
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* const unknown = utf8 ? nullptr : "?";
  const int wide_size = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(code_page, flags, wide.data(), wide_size, nullptr, 0,
                                       unknown, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), wide_size, text.data(), size, unknown,
                      nullptr);
  return text;
}

// The field's text as the control holds it.
std::wstring WideText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  wide.resize(static_cast<std::size_t>(GetWindowTextW(window, wide.data(), length + 1)));
  return wide;
}

// The field's text in the system code page (see Narrow).
std::string FieldText(HWND window) { return Narrow(WideText(window)); }

// The width of text in font on the field's device context, in pixels.
int TextWidth(HDC dc, HGDIOBJ font, std::wstring_view text) {
  const HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  return extent.cx;
}

// The width of the work area (the screen less the task bar) that holds the
// window.
int WorkAreaWidth(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return static_cast<int>(monitor.rcWork.right - monitor.rcWork.left);
  }
  return GetSystemMetrics(SM_CXSCREEN);
}

// The text with line breaks, so that no line is wider than width pixels in
// the font selected into dc: after the last blank that keeps a line narrow
// enough, else between two characters (never inside a surrogate pair). The
// tooltip control breaks lines only at blanks, and a long number has none.
std::wstring WrappedToWidth(HDC dc, std::wstring_view text, int width) {
  std::wstring wrapped;
  while (!text.empty()) {
    int fit = 0;
    SIZE extent{};
    GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), width, &fit, nullptr,
                          &extent);
    std::size_t cut = static_cast<std::size_t>(fit);
    if (cut >= text.size()) break;
    if (cut > 0 && IS_LOW_SURROGATE(text[cut])) --cut;
    // At least one character a line, even where none fits.
    if (cut == 0) cut = IS_HIGH_SURROGATE(text[0]) && text.size() > 1 ? 2 : 1;
    const std::size_t blank = text.substr(0, cut).find_last_of(L' ');
    if (blank != std::wstring_view::npos && blank > 0) cut = blank + 1;
    wrapped.append(text.substr(0, cut)).push_back(L'\n');
    text.remove_prefix(cut);
  }
  return wrapped.append(text);
}

// The field as the tool of its tooltip control. The size of the Windows 2000
// form: without the version 6 common controls (the program keeps the classic
// look) a larger one is refused. The tooltip control watches the field's
// mouse messages itself (TTF_SUBCLASS), in front of the field's procedure.
TOOLINFOW ToolOf(HWND field, wchar_t* text) {
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(field);
  tool.uId = reinterpret_cast<UINT_PTR>(field);
  tool.lpszText = text;
  return tool;
}

// A tooltip control owned by the form's window; the field becomes its tool
// while its text does not fit.
HWND CreateToolTip(HWND form_window) {
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, form_window, nullptr, Instance(), nullptr);
}

// Has the frame worked out again (WM_NCCALCSIZE), for a new font.
void RecentreLine(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Field* FieldOf(HWND window) {
  return reinterpret_cast<Field*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT FieldMessage(Field& impl, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRules& rules = *impl.rules;
  const auto base = [&](WPARAM w) {
    return CallWindowProcW(impl.base_proc, window, message, w, lparam);
  };
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // The key-down is reported first, and may change or withhold the key.
      std::uint16_t key = static_cast<std::uint16_t>(wparam);
      rules.Deliver(&WindowEvents::KeyDown, key);
      if (key == 0) return 0;
      return base(key);
    }
    case WM_CHAR: {
      // KeyPress sees the typed character in the system code page; 0 from
      // it makes the field ignore the character.
      const wchar_t typed = static_cast<wchar_t>(wparam);
      const std::string original = Narrow(std::wstring_view(&typed, 1));
      char key = original.size() == 1 ? original[0] : '?';
      const char offered = key;
      rules.Deliver(&WindowEvents::KeyPress, impl.index, key);
      if (key == 0) return 0;
      if (key == 1) {
        // Ctrl+A selects the whole text: the classic control has no key
        // for it and would only beep.
        SendMessageA(window, EM_SETSEL, 0, -1);
        return 0;
      }
      // Left unchanged, the field takes the character that was typed.
      if (key == offered) return base(wparam);
      const std::wstring replacement = Widen(std::string_view(&key, 1));
      return replacement.size() == 1 ? base(replacement[0]) : 0;
    }
    case WM_LBUTTONDOWN: {
      // The field focuses itself inside its own handling of the press; the
      // caret goes where the user clicked and nothing is selected.
      const bool outer = impl.left_press;
      impl.left_press = true;
      const LRESULT result = base(wparam);
      impl.left_press = outer;
      return result;
    }
    case WM_CONTEXTMENU:
      // The context menu of the other field takes the focus first, as an
      // entry with the whole text selected.
      if (GetFocus() != window) SetFocus(window);
      break;
    case WM_SETFOCUS: {
      const LRESULT result = base(wparam);
      rules.Focused(impl.index, impl.left_press);
      return result;
    }
    case WM_SETFONT:
    case WM_SIZE: {
      // The inner width or the text's width changes with them. A font given
      // from outside is replaced by the field's own in the size that fits.
      const LRESULT result = base(wparam);
      if (message == WM_SETFONT && !impl.fitting) impl.size = 0;
      impl.Fit();
      return result;
    }
    case WM_PAINT: {
      const LRESULT result = base(wparam);
      if (impl.fit.Cut()) impl.MarkCut();
      return result;
    }
    case WM_NCCALCSIZE: {
      // The client rectangle is as high as the line of text, in the middle
      // of the field: caret, selection and clicks stay the control's own.
      const LRESULT result = base(wparam);
      impl.CentreLine(wparam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                             : *reinterpret_cast<RECT*>(lparam));
      return result;
    }
    case WM_NCPAINT: {
      const LRESULT result = base(wparam);
      if (impl.band_above + impl.band_below == 0) return result;
      // The bands, between the frame's edge and the client rectangle.
      RECT frame{}, client{};
      GetWindowRect(window, &frame);
      GetClientRect(window, &client);
      MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
      OffsetRect(&client, -frame.left, -frame.top);
      HDC dc = GetWindowDC(window);
      if (dc == nullptr) return result;
      const HBRUSH brush =
          impl.background != nullptr ? impl.background : GetSysColorBrush(COLOR_WINDOW);
      const RECT bands[] = {
          {client.left, client.top - impl.band_above, client.right, client.top},
          {client.left, client.bottom, client.right, client.bottom + impl.band_below}};
      for (const RECT& band : bands) FillRect(dc, &band, brush);
      ReleaseDC(window, dc);
      return result;
    }
    case WM_NCHITTEST: {
      // A point in a band is in the field's text line for the mouse.
      const LRESULT result = base(wparam);
      if (result != HTNOWHERE && result != HTBORDER) return result;
      RECT client{};
      GetClientRect(window, &client);
      MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const bool in_band = point.x >= client.left && point.x < client.right &&
                           point.y >= client.top - impl.band_above &&
                           point.y < client.bottom + impl.band_below;
      return in_band ? HTCLIENT : result;
    }
    default:
      break;
  }
  return base(wparam);
}

}  // namespace

std::wstring Widen(std::string_view text, UINT code_page) {
  if (text.empty()) return std::wstring();
  const int text_size = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(code_page, 0, text.data(), text_size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), text_size, wide.data(), size);
  return wide;
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  Field* impl = FieldOf(window);
  if (impl == nullptr || impl->window != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_DESTROY) {
    // The field keeps its last text once its window is gone.
    impl->text = FieldText(window);
    // The tooltip is owned by the form's window, and is gone already when
    // that window is being destroyed.
    if (impl->tooltip != nullptr && IsWindow(impl->tooltip)) DestroyWindow(impl->tooltip);
    impl->tooltip = nullptr;
    impl->tool_added = false;
  } else if (message == WM_NCDESTROY) {
    const WNDPROC base_proc = impl->base_proc;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_proc));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    impl->window = nullptr;
    return CallWindowProcW(base_proc, window, message, wparam, lparam);
  }
  return FieldMessage(*impl, window, message, wparam, lparam);
}

void Field::Changed() {
  Fit();
  if (!replacing) rules->Deliver(&WindowEvents::Changed, index);
}

void Field::ReplaceText(std::string_view text, bool undoable) {
  // The control's one-level undo keeps the text that EM_REPLACESEL replaces
  // (with fCanUndo TRUE), so Undo brings back what the user typed; WM_SETTEXT
  // empties the undo buffer. The control notifies EN_CHANGE inside either,
  // before the caret is at the start; Changed runs after.
  const std::wstring wide = Widen(text);
  replacing = true;
  if (undoable) {
    SendMessageW(window, EM_SETSEL, 0, -1);
    SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
  } else {
    SetWindowTextW(window, wide.c_str());
  }
  // The caret at the start, shown: an unfocused field shows the beginning of
  // a long text.
  SendMessageW(window, EM_SETSEL, 0, 0);
  SendMessageW(window, EM_SCROLLCARET, 0, 0);
  replacing = false;
  rules->Deliver(&WindowEvents::Changed, index);
}

HFONT Field::FontOfSize(int em_height) {
  if (em_height == -description.EditFont.Height) return static_cast<HFONT>(font.Get());
  auto [entry, made] = smaller_fonts.try_emplace(em_height);
  if (made) {
    Font sized = description.EditFont;
    sized.Height = -em_height;
    entry->second.Reset(CreateFontFor(sized));
  }
  return static_cast<HFONT>(entry->second.Get());
}

void Field::Fit() {
  if (window == nullptr || fitting) return;
  const std::wstring text = WideText(window);
  RECT inner{};
  SendMessageW(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
  const int inner_width = static_cast<int>(inner.right - inner.left);
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  // FontOfSize of the stored size is the stored font, also one that asks
  // for a cell height and keeps its size.
  const FieldFit::Change change = fit.Refit(
      inner_width, [&](int em_height) { return TextWidth(dc, FontOfSize(em_height), text); });
  ReleaseDC(window, dc);
  const FieldFontSize fitted{fit.Size(), fit.Cut()};
  if (fitted.size > 0 && fitted.size != size) {
    fitting = true;
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOfSize(fitted.size)), TRUE);
    // The control takes the margins of a new font: none, as it was made.
    SendMessageW(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // The line of text in the new size, centred again.
    RecentreLine(window);
    // The control keeps its sideways scroll, in characters, through a
    // change of font: a text that now fits goes back to its start, then the
    // caret and the selection are put back where they were.
    if (!fitted.cut) {
      SendMessageW(window, EM_SETSEL, 0, 0);
      SendMessageW(window, EM_SCROLLCARET, 0, 0);
    }
    SendMessageW(window, EM_SETSEL, start, end);
    SendMessageW(window, EM_SCROLLCARET, 0, 0);
    size = fitted.size;
    fitting = false;
  }
  if (change.cut_changed) InvalidateRect(window, nullptr, TRUE);
  UpdateToolTip();
}

void Field::CentreLine(RECT& client) {
  band_above = band_below = 0;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  const int spare = static_cast<int>(client.bottom - client.top) - metrics.tmHeight;
  if (spare <= 0) return;
  band_above = spare / 2;
  band_below = spare - band_above;
  client.top += band_above;
  client.bottom -= band_below;
}

void Field::UpdateToolTip() {
  if (window == nullptr) return;
  std::wstring tip;
  TOOLINFOW tool = ToolOf(window, tip.data());
  if (!fit.Cut()) {
    if (tool_added) SendMessageW(tooltip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    tool_added = false;
    return;
  }
  // The tooltip control is made when a text is first cut: most fields never
  // need one, and the window opens without it.
  if (tooltip == nullptr) tooltip = CreateToolTip(GetParent(window));
  if (tooltip == nullptr) return;
  // The lines are broken to fit the work area, less the tooltip's frame and
  // margins and the few pixels that the control keeps from the edge when it
  // moves a tooltip into the work area, measured in the tooltip's own font.
  // The same width makes the control show the breaks (with no width it
  // draws one line).
  RECT frame{0, 0, 0, 0};
  SendMessageW(tooltip, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&frame));
  constexpr int kEdgeGap = 8;
  const int width = std::max(
      1, WorkAreaWidth(window) - static_cast<int>(frame.right - frame.left) - 2 * kEdgeGap);
  HDC dc = GetDC(tooltip);
  if (dc == nullptr) return;
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(tooltip, WM_GETFONT, 0, 0)));
  tip = WrappedToWidth(dc, Widen(fit.ToolTip(Narrow(WideText(window), CP_UTF8)), CP_UTF8), width);
  SelectObject(dc, previous);
  ReleaseDC(tooltip, dc);
  tool.lpszText = tip.data();
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, width);
  if (tool_added) {
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    tool_added = SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
  }
}

void Field::MarkCut() {
  const std::wstring text = WideText(window);
  if (text.empty()) return;
  RECT inner{};
  SendMessageW(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
  const auto x_of = [&](std::size_t character) {
    return static_cast<short>(
        LOWORD(SendMessageW(window, EM_POSFROMCHAR, static_cast<WPARAM>(character), 0)));
  };
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const HGDIOBJ previous = SelectObject(dc, FontOfSize(size));
  SIZE last{};
  GetTextExtentPoint32W(dc, &text.back(), 1, &last);
  const bool cut_left = x_of(0) < inner.left;
  const bool cut_right = x_of(text.size() - 1) + last.cx > inner.right;
  const wchar_t ellipsis = 0x2026;
  SIZE mark_size{};
  GetTextExtentPoint32W(dc, &ellipsis, 1, &mark_size);
  const LONG width = mark_size.cx + 2;
  SetTextColor(dc, ToColorRef(description.EditFont.FontColor));
  SetBkMode(dc, TRANSPARENT);
  HideCaret(window);
  for (const auto& [edge_cut, left] :
       {std::pair{cut_left, inner.left}, std::pair{cut_right, inner.right - width}}) {
    if (!edge_cut) continue;
    RECT mark{left, inner.top, left + width, inner.bottom};
    FillRect(dc, &mark, background);
    DrawTextW(dc, &ellipsis, 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ShowCaret(window);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
}

void Field::CreateWindowIn(HWND parent) {
  const Bounds& b = description.BoundsRect;
  // The window is created with its text, which raises no Changed: the
  // window does not know the field's handle before CreateWindowEx returns.
  HWND created =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Widen(text).c_str(),
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, b.Left, b.Top,
                      b.Width, b.Height, parent, nullptr, Instance(), nullptr);
  if (created == nullptr) return;
  SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  size = -description.EditFont.Height;
  // Without inner margins the text starts at the border.
  SendMessageA(created, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  // No length limit: by default the control stops typing and pasting at
  // 30,000 characters, silently.
  SendMessageA(created, EM_SETLIMITTEXT, 0, 0);
  SetWindowLongPtrA(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  base_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  window = created;
  // The line of text in the field's font, centred from the start.
  RecentreLine(window);
  Fit();
}

std::string Field::Text() const {
  if (window == nullptr) return text;
  return FieldText(window);
}

void Field::SetText(std::string_view new_text) {
  // The edit control reports a change for every WM_SETTEXT, even of the text
  // it already holds: an equal text must not reach it.
  if (new_text == Text()) return;
  if (window != nullptr) {
    ReplaceText(new_text, rules->Shown());
    return;
  }
  text = std::string(new_text);
  rules->Deliver(&WindowEvents::Changed, index);
}

}  // namespace toolkit::win32
