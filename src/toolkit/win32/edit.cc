// A field on Win32: the system's single-line "EDIT" control, subclassed so
// that its messages reach the toolkit's event rules. A text wider than the
// field is drawn in a smaller size of the field's font; a text too wide even
// at the smallest size is cut, which an ellipsis at the cut edge and the
// tooltip show.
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
  const auto convert = [&](char* text, int size) {
    return WideCharToMultiByte(code_page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(),
                               static_cast<int>(wide.size()), text, size, utf8 ? nullptr : "?",
                               nullptr);
  };
  std::string text(static_cast<std::size_t>(convert(nullptr, 0)), '\0');
  convert(text.data(), static_cast<int>(text.size()));
  return text;
}

std::wstring WideText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  wide.resize(static_cast<std::size_t>(GetWindowTextW(window, wide.data(), length + 1)));
  return wide;
}

HGDIOBJ FontOf(HWND window) {
  return reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
}

// The width of text in font, in pixels.
int TextWidth(HDC dc, HGDIOBJ font, std::wstring_view text) {
  const HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  return extent.cx;
}

// The field's font at an em height other than the stored one.
HFONT SizedFont(const Font& stored, int em_height) {
  Font sized = stored;
  sized.Height = -em_height;
  return CreateFontFor(sized);
}

// Has the frame worked out again (WM_NCCALCSIZE), for a new font.
void RecentreLine(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The bands that centre the line of text in the control's frame around the
// client rectangle client (in and out), for the control's font now.
void CentreLine(Field& field, RECT& client) {
  field.band_above = field.band_below = 0;
  HDC dc = GetDC(field.window);
  if (dc == nullptr) return;
  const HGDIOBJ previous = SelectObject(dc, FontOf(field.window));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(field.window, dc);
  const int spare = static_cast<int>(client.bottom - client.top) - metrics.tmHeight;
  if (spare <= 0) return;
  field.band_above = spare / 2;
  field.band_below = spare - field.band_above;
  client.top += field.band_above;
  client.bottom -= field.band_below;
}

// The line of text with its bands, on the screen.
RECT LineOnScreen(const Field& field) {
  RECT line{};
  GetClientRect(field.window, &line);
  MapWindowPoints(field.window, nullptr, reinterpret_cast<POINT*>(&line), 2);
  line.top -= field.band_above;
  line.bottom += field.band_below;
  return line;
}

// Paints the bands, parts of the frame, in the field's background.
void PaintBands(const Field& field) {
  HDC dc = GetWindowDC(field.window);
  if (dc == nullptr) return;
  RECT frame{};
  GetWindowRect(field.window, &frame);
  RECT line = LineOnScreen(field);
  OffsetRect(&line, -frame.left, -frame.top);
  const HBRUSH brush = BrushFor(dc, field.description.BackgroundColor);
  const RECT bands[] = {{line.left, line.top, line.right, line.top + field.band_above},
                        {line.left, line.bottom - field.band_below, line.right, line.bottom}};
  for (const RECT& band : bands) FillRect(dc, &band, brush);
  ReleaseDC(field.window, dc);
}

// Draws an ellipsis over each edge of the control where a cut text goes on
// out of sight.
void MarkCut(const Field& field) {
  const HWND window = field.window;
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
  const HGDIOBJ font = FontOf(window);
  const wchar_t ellipsis = 0x2026;
  const bool cut_left = x_of(0) < inner.left;
  const bool cut_right =
      x_of(text.size() - 1) + TextWidth(dc, font, {&text.back(), 1}) > inner.right;
  const LONG width = TextWidth(dc, font, {&ellipsis, 1}) + 2;
  const HGDIOBJ previous = SelectObject(dc, font);
  SetTextColor(dc, ToColorRef(field.description.EditFont.FontColor));
  SetBkMode(dc, TRANSPARENT);
  HideCaret(window);
  for (const auto& [edge_cut, left] :
       {std::pair{cut_left, inner.left}, std::pair{cut_right, inner.right - width}}) {
    if (!edge_cut) continue;
    RECT mark{left, inner.top, left + width, inner.bottom};
    FillRect(dc, &mark, BrushFor(dc, field.description.BackgroundColor));
    DrawTextW(dc, &ellipsis, 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ShowCaret(window);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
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

// Gives the field its tooltip while its text is cut, or takes it away.
void UpdateToolTip(Field& field) {
  // The size of the Windows 2000 form: without the version 6 common controls
  // (the program keeps the classic look) a larger one is refused. The
  // tooltip control watches the field's mouse messages itself
  // (TTF_SUBCLASS), in front of the field's procedure.
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(field.window);
  tool.uId = reinterpret_cast<UINT_PTR>(field.window);
  HWND& tooltip = field.tooltip;
  if (!field.fit.Cut()) {
    if (tooltip != nullptr) SendMessageW(tooltip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  // Made when a text is first cut: most fields never need one, and the
  // window opens without it. Owned by the form's window.
  if (tooltip == nullptr) {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, tool.hwnd, nullptr, Instance(), nullptr);
    if (tooltip == nullptr) return;
  }
  // The lines are broken to fit the work area, less the tooltip's frame and
  // margins and the few pixels that the control keeps from the edge when it
  // moves a tooltip into the work area, measured in the tooltip's own font.
  // The same width makes the control show the breaks (with no width it
  // draws one line).
  RECT frame{0, 0, 0, 0};
  SendMessageW(tooltip, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&frame));
  constexpr int kEdgeGap = 8;
  const int width = std::max(
      1, WorkAreaWidth(field.window) - static_cast<int>(frame.right - frame.left) - 2 * kEdgeGap);
  HDC dc = GetDC(tooltip);
  if (dc == nullptr) return;
  const HGDIOBJ font = FontOf(tooltip);
  const std::string tip = field.fit.ToolTip(Narrow(WideText(field.window), CP_UTF8));
  const auto width_of = [&](std::string_view line) {
    return TextWidth(dc, font, Widen(line, CP_UTF8));
  };
  std::wstring wrapped = Widen(WrappedToWidth(tip, width, width_of), CP_UTF8);
  ReleaseDC(tooltip, dc);
  tool.lpszText = wrapped.data();
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, width);
  const bool added = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) > 0;
  SendMessageW(tooltip, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
               reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  auto* const field = reinterpret_cast<Field*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (field == nullptr || field->window != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  const auto base = [&](WPARAM w) {
    return CallWindowProcW(field->base_proc, window, message, w, lparam);
  };
  const bool outer_press = field->left_press;
  // What the field does before the control, or instead of it.
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // The key-down is reported first, and may change or withhold the key.
      std::uint16_t key = static_cast<std::uint16_t>(wparam);
      field->rules->Deliver(&WindowEvents::KeyDown, key);
      return key == 0 ? 0 : base(key);
    }
    case WM_CHAR: {
      // KeyPress sees the typed character in the system code page.
      const wchar_t typed = static_cast<wchar_t>(wparam);
      const std::string original = Narrow(std::wstring_view(&typed, 1));
      char key = original.size() == 1 ? original[0] : '?';
      const char offered = key;
      field->rules->Deliver(&WindowEvents::KeyPress, field->index, key);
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
    case WM_LBUTTONDOWN:
      // The field focuses itself inside its own handling of the press; the
      // caret goes where the user clicked and nothing is selected.
      field->left_press = true;
      break;
    case WM_CONTEXTMENU:
      // The context menu of the other field takes the focus first, as an
      // entry with the whole text selected.
      if (GetFocus() != window) SetFocus(window);
      break;
    case WM_DESTROY:
      // The tooltip is owned by the form's window, and is gone already when
      // that window is being destroyed.
      if (field->tooltip != nullptr && IsWindow(field->tooltip)) DestroyWindow(field->tooltip);
      field->tooltip = nullptr;
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(field->base_proc));
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      field->window = nullptr;
      break;
    default:
      break;
  }
  const LRESULT result = base(wparam);
  // What the field does after the control.
  switch (message) {
    case WM_LBUTTONDOWN:
      field->left_press = outer_press;
      break;
    case WM_SETFOCUS:
      field->rules->Focused(field->index, field->left_press);
      break;
    case WM_SETFONT:
      // A font given from outside is replaced by the field's own in the size
      // that fits.
      if (!field->fitting) field->size = 0;
      [[fallthrough]];
    case WM_SIZE:
      // The inner width or the text's width changes with them.
      field->Fit();
      break;
    case WM_PAINT:
      if (field->fit.Cut()) MarkCut(*field);
      break;
    case WM_NCCALCSIZE:
      // The client rectangle is as high as the line of text, in the middle
      // of the field: caret, selection and clicks stay the control's own.
      CentreLine(*field, wparam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                                : *reinterpret_cast<RECT*>(lparam));
      break;
    case WM_NCPAINT:
      if (field->band_above + field->band_below > 0) PaintBands(*field);
      break;
    case WM_NCHITTEST: {
      // A point in a band is in the field's text line for the mouse.
      const RECT line = LineOnScreen(*field);
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      if ((result == HTNOWHERE || result == HTBORDER) && PtInRect(&line, point)) return HTCLIENT;
      break;
    }
    default:
      break;
  }
  return result;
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

void Field::Fit() {
  if (window == nullptr || fitting) return;
  const std::wstring text = WideText(window);
  RECT inner{};
  SendMessageW(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  // The stored size is measured in the stored font, also one that asks for
  // a cell height and keeps its size; each other size in a font made for it.
  const int stored = -description.EditFont.Height;
  const FieldFit::Change change =
      fit.Refit(static_cast<int>(inner.right - inner.left), [&](int em_height) {
        const GdiObject sized(em_height == stored ? nullptr
                                                  : SizedFont(description.EditFont, em_height));
        return TextWidth(dc, sized.get() != nullptr ? sized.get() : font.get(), text);
      });
  ReleaseDC(window, dc);
  if (fit.Size() > 0 && fit.Size() != size) {
    fitting = true;
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const HFONT made = fit.Size() == stored ? nullptr : SizedFont(description.EditFont, fit.Size());
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(made != nullptr ? made : font.get()),
                 TRUE);
    // The font drawn in before goes once the control has the new one.
    fitted_font.reset(made);
    // The control takes the margins of a new font: none, as it was made.
    SendMessageW(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    RecentreLine(window);
    // The control keeps its sideways scroll, in characters, through a
    // change of font: a text that now fits goes back to its start, then the
    // caret and the selection are put back where they were.
    if (!fit.Cut()) {
      SendMessageW(window, EM_SETSEL, 0, 0);
      SendMessageW(window, EM_SCROLLCARET, 0, 0);
    }
    SendMessageW(window, EM_SETSEL, start, end);
    SendMessageW(window, EM_SCROLLCARET, 0, 0);
    size = fit.Size();
    fitting = false;
  }
  if (change.cut_changed) InvalidateRect(window, nullptr, TRUE);
  UpdateToolTip(*this);
}

void Field::CreateWindowIn(HWND parent) {
  const Bounds& b = description.BoundsRect;
  HWND created = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
      b.Left, b.Top, b.Width, b.Height, parent, nullptr, Instance(), nullptr);
  if (created == nullptr) return;
  SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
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
  RecentreLine(window);
  Fit();
}

std::string Field::Text() const { return window != nullptr ? Narrow(WideText(window)) : ""; }

void Field::SetText(std::string_view text) {
  // The edit control reports a change for every WM_SETTEXT, even of the text
  // it already holds: an equal text must not reach it.
  if (window == nullptr || text == Text()) return;
  // The control's one-level undo keeps the text that EM_REPLACESEL replaces
  // (with fCanUndo TRUE), so Undo brings back what the user typed; WM_SETTEXT
  // empties the undo buffer. The control notifies EN_CHANGE inside either,
  // before the caret is at the start; Changed runs after.
  const std::wstring wide = Widen(text);
  replacing = true;
  if (rules->Shown()) {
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

}  // namespace toolkit::win32
