// Fonts, colours, modifier keys and text measurement on Win32.
#include <string_view>

#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {

// The toolkit's numbers are those of Windows.
static_assert(static_cast<int>(Charset::Default) == DEFAULT_CHARSET);
static_assert(static_cast<int>(Charset::EastEurope) == EASTEUROPE_CHARSET);
// ToColorRef hands SystemIndex() straight to GetSysColor, so a differing number would paint
// another system colour; the build stops instead.
static_assert(clWindowText.SystemIndex() == COLOR_WINDOWTEXT);
static_assert(clBtnFace.SystemIndex() == COLOR_BTNFACE);
static_assert(kKeyEscape == VK_ESCAPE);

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

void RegisterWindowClass(const char* name, WNDPROC procedure) {
  // The zeroed fields leave the class without a background brush, so its window procedure has to
  // fill the background on WM_ERASEBKGND.
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = Instance();
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  RegisterClassA(&window_class);
}

// The caller owns the returned font and must delete it, usually through GdiObject. Height keeps
// its sign: -11 asks for an em height of 11 pixels, 11 for a cell height.
HFONT CreateFontFor(const Font& font) {
  return CreateFontA(font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     static_cast<DWORD>(font.CharacterSet), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name);
}

COLORREF ToColorRef(const Color& color) {
  if (color.IsSystem()) return GetSysColor(color.SystemIndex());
  return RGB(color.Red(), color.Green(), color.Blue());
}

HBRUSH BrushFor(HDC dc, const Color& color) {
  // The stock brush takes its colour from dc, so it paints correctly only on this dc and only
  // until the next call for it.
  SetDCBrushColor(dc, ToColorRef(color));
  return static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
}

}  // namespace win32

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int pixels_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels_per_inch > 0 ? pixels_per_inch : 96;
}

TextExtent MeasureText(const Font& font, std::string_view text) {
  HDC screen = GetDC(nullptr);
  win32::GdiObject handle(win32::CreateFontFor(font));
  HGDIOBJ previous = SelectObject(screen, handle.get());
  SIZE size{};
  // The length is passed because a string_view need not end in a null character.
  GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
  TEXTMETRICA metrics{};
  GetTextMetricsA(screen, &metrics);
  // The font must leave the screen's dc before handle deletes it on return.
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  // The line height is the font's cell height, as for any text drawn in it.
  return TextExtent{static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
}

}  // namespace toolkit
