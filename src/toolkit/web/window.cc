// The web backend of the toolkit: the window is a page, its fields the page's
// text inputs and its labels their <label> elements (src/web/index.html.in).
// page.js passes the inputs' events to the mmmil_* functions below and does
// what Module.mmmilPage is asked, nothing more: which handler runs, a text's
// fit and what a screen reader hears are decided here. Sizes are CSS pixels,
// 96 to the inch and following the browser's zoom, so nothing is rescaled.
#include "toolkit/window.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/rules.h"

namespace toolkit {
namespace {

// Calls into page.js; texts cross as UTF-8.
EM_JS(void, JsDescribe,
      (int client_width, int client_height, const char* caption, const char* background), {
        Module.mmmilPage.describe(client_width, client_height, UTF8ToString(caption),
                                  UTF8ToString(background));
      });
EM_JS(void, JsDescribeLabel,
      (int index, int left, int top, const char* caption, const char* family, int size,
       const char* color),
      {
        Module.mmmilPage.describeLabel(index, left, top, UTF8ToString(caption),
                                       UTF8ToString(family), size, UTF8ToString(color));
      });
EM_JS(void, JsDescribeField,
      (int index, int left, int top, int width, int height, const char* family, int size,
       const char* color, const char* background),
      {
        Module.mmmilPage.describeField(index, left, top, width, height, UTF8ToString(family), size,
                                       UTF8ToString(color), UTF8ToString(background));
      });
EM_JS(char*, JsText, (int field), {
  const text = Module.mmmilPage.text(field);
  const size = lengthBytesUTF8(text) + 1;
  const bytes = _malloc(size);
  stringToUTF8(text, bytes, size);
  return bytes;
});
EM_JS(void, JsSetText, (int field, const char* text, std::size_t size),
      { Module.mmmilPage.setText(field, UTF8ToString(text, size)); });
EM_JS(void, JsRetype, (int field, const char* text, std::size_t size),
      { Module.mmmilPage.retype(field, UTF8ToString(text, size)); });
EM_JS(int, JsInnerWidth, (int field), { return Module.mmmilPage.innerWidth(field); });
EM_JS(int, JsTextWidth, (int field, int size), { return Module.mmmilPage.textWidth(field, size); });
EM_JS(int, JsMeasure, (const char* family, int size, const char* text, int* height), {
  const extent = Module.mmmilPage.measure(UTF8ToString(family), size, UTF8ToString(text));
  HEAP32[height >> 2] = extent[1];
  return extent[0];
});
EM_JS(void, JsShowFit, (int field, int size, const char* title),
      { Module.mmmilPage.showFit(field, size, UTF8ToString(title)); });
EM_JS(void, JsSelectAll, (int field), { Module.mmmilPage.selectAll(field); });
EM_JS(void, JsAnnounce, (const char* said), { Module.mmmilPage.announce(UTF8ToString(said)); });
EM_JS(void, JsShow, (int field), { Module.mmmilPage.show(field); });
EM_JS(void, JsClose, (), { Module.mmmilPage.close(); });
EM_JS(void, JsAlert, (const char* text), { Module.mmmilPage.alert(UTF8ToString(text)); });

// A face, then the metric substitutes that the Qt backend takes for it.
std::string FamilyOf(const Font& font) {
  const std::string_view face = font.Name;
  std::string family = "\"" + std::string(face) + "\"";
  if (face == "MS Sans Serif") family += ", \"Microsoft Sans Serif\"";
  return family + ", \"Liberation Sans\", Arimo, Arial, Helvetica, sans-serif";
}

// A font's em height in CSS pixels; a cell height, which no font of the
// description has, is taken as one too.
int SizeOf(const Font& font) { return font.Height < 0 ? -font.Height : font.Height; }

// System colours by CSS's names, which follow the user's colour scheme and
// forced colours.
std::string CssOf(const Color& color) {
  if (color.IsSystem()) {
    switch (color.SystemIndex()) {
      case 15:
        return "ButtonFace";
      case 5:
        return "Canvas";
      default:
        return "CanvasText";
    }
  }
  return "rgb(" + std::to_string(color.Red()) + "," + std::to_string(color.Green()) + "," +
         std::to_string(color.Blue()) + ")";
}

Window::Impl* page_window = nullptr;

}  // namespace

struct Application::Impl final : LoopRules {
  Impl() : LoopRules("mmmil") {}
  void ShowWindowAtStart() override;
  // A page can only ask the browser to close it: the browser does so for an
  // installed app's window and for a tab that a script opened or that has
  // shown nothing else. Otherwise the page stays as it is.
  void PostEndRequest() override { JsClose(); }
  void ShowErrorBox(const std::string& text) override { JsAlert(text.c_str()); }
};

struct Window::Impl final : WindowRules {
  Impl(Application::Impl& application, const WindowDescription& description, WindowEvents& events)
      : WindowRules(application, events), description(description) {
    JsDescribe(description.ClientWidth, description.ClientHeight, description.Caption,
               CssOf(description.BackgroundColor).c_str());
    for (int i = 0; i < 2; ++i) {
      const LabelDescription& label = description.Labels[i];
      JsDescribeLabel(i, label.Left, label.Top, label.Caption, FamilyOf(label.LabelFont).c_str(),
                      SizeOf(label.LabelFont), CssOf(label.LabelFont.FontColor).c_str());
      const FieldDescription& field = description.Fields[i];
      const Bounds& bounds = field.BoundsRect;
      JsDescribeField(i, bounds.Left, bounds.Top, bounds.Width, bounds.Height,
                      FamilyOf(field.EditFont).c_str(), SizeOf(field.EditFont),
                      CssOf(field.EditFont.FontColor).c_str(),
                      CssOf(field.BackgroundColor).c_str());
    }
    page_window = this;
  }
  ~Impl() override {
    Close();
    page_window = nullptr;
  }

  void SelectAll(int field) override { JsSelectAll(field); }

  // The text in the size that its FieldFit finds; a cut text's tooltip is
  // the field's title.
  void Fit(int field) {
    fits[field].Refit(JsInnerWidth(field), [field](int size) { return JsTextWidth(field, size); });
    JsShowFit(field, fits[field].Size(), fits[field].ToolTip(FieldText(field)).c_str());
  }

  static std::string FieldText(int field) {
    char* bytes = JsText(field);
    std::string text(bytes);
    std::free(bytes);
    return text;
  }

  void UserChanged(int field) {
    Fit(field);
    Deliver(&WindowEvents::Changed, field);
  }

  // A page cannot put the program's text into a field's own undo, which
  // setting its value empties. So Ctrl+Z in a field that still shows what
  // SetText last put there brings back the text it replaced, as the user's
  // edit, which Changed follows and a second Ctrl+Z takes back.
  bool Undo(int field) {
    std::optional<Replaced>& last = replaced[field];
    if (!last || FieldText(field) != last->after) return false;
    const std::string before = std::move(last->before);
    last.reset();
    JsRetype(field, before.data(), before.size());
    return true;
  }

  void Show() {
    MarkShown();
    JsShow(FieldToFocus());
    // The first activation: the page focuses the first field, whose focus
    // event may come only once the browser gives the page the focus.
    Focused(FieldToFocus(), false);
  }

  WindowDescription description;
  // The text that SetText last replaced once the window was shown, and the
  // one it put there.
  struct Replaced {
    std::string before, after;
  };
  std::optional<Replaced> replaced[2];
  FieldFit fits[2] = {FieldFit(SizeOf(description.Fields[0].EditFont)),
                      FieldFit(SizeOf(description.Fields[1].EditFont))};
};

void Application::Impl::ShowWindowAtStart() {
  if (page_window != nullptr) page_window->Show();
}

Application::Application(int /*argc*/, char** /*argv*/, std::string_view /*desktop_entry*/)
    : impl_(std::make_unique<Impl>()) {}

Application::~Application() = default;

// The page has no loop of its own: it stays after the program's start, and
// the browser delivers its events through the mmmil_* functions.
int Application::Run() {
  impl_->StartLoop();
  return 0;
}

void Application::Terminate() { impl_->Terminate(); }

Window::Window(Application& application, const WindowDescription& description, WindowEvents& events)
    : impl_(std::make_unique<Impl>(ImplOf(application), description, events)) {}

Window::~Window() = default;

std::string Window::Text(int field) const { return Impl::FieldText(field); }

void Window::SetText(int field, std::string_view text) {
  const std::string before = Impl::FieldText(field);
  if (before == text) return;
  const std::string said =
      impl_->Announcement(field, before, text, impl_->description.Labels[field].Caption);
  JsSetText(field, text.data(), text.size());
  // The text the window opens with is the bottom of the field's undo.
  if (impl_->Shown()) impl_->replaced[field] = Impl::Replaced{before, std::string(text)};
  impl_->Fit(field);
  if (!said.empty()) JsAnnounce(said.c_str());
  impl_->Deliver(&WindowEvents::Changed, field);
}

int ScreenPixelsPerInch() { return 96; }

TextExtent MeasureText(const Font& font, std::string_view text) {
  int height = 0;
  const int width =
      JsMeasure(FamilyOf(font).c_str(), SizeOf(font), std::string(text).c_str(), &height);
  return {width, height};
}

}  // namespace toolkit

// The page's events, as page.js delivers them.
extern "C" {

EMSCRIPTEN_KEEPALIVE void mmmil_changed(int field) {
  if (toolkit::page_window != nullptr) toolkit::page_window->UserChanged(field);
}

EMSCRIPTEN_KEEPALIVE void mmmil_focused(int field, int by_left_press) {
  if (toolkit::page_window != nullptr) toolkit::page_window->Focused(field, by_left_press != 0);
}

// Returns whether Ctrl+Z brought back the text that SetText replaced.
EMSCRIPTEN_KEEPALIVE int mmmil_undo(int field) {
  return toolkit::page_window != nullptr && toolkit::page_window->Undo(field);
}

// Returns the key after KeyDown, 0 when it is withheld from the field.
EMSCRIPTEN_KEEPALIVE int mmmil_key_down(int key) {
  std::uint16_t code = static_cast<std::uint16_t>(key);
  if (toolkit::page_window != nullptr)
    toolkit::page_window->Deliver(&toolkit::WindowEvents::KeyDown, code);
  return code;
}

// Returns the character after KeyPress, 0 when the field ignores it.
EMSCRIPTEN_KEEPALIVE int mmmil_key_press(int field, int key) {
  char character = static_cast<char>(key);
  if (toolkit::page_window != nullptr)
    toolkit::page_window->Deliver(&toolkit::WindowEvents::KeyPress, field, character);
  return static_cast<unsigned char>(character);
}

EMSCRIPTEN_KEEPALIVE void mmmil_regional_settings_changed() {
  if (toolkit::page_window != nullptr)
    toolkit::page_window->Deliver(&toolkit::WindowEvents::RegionalSettingsChanged);
}

}  // extern "C"
