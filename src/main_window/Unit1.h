// Unit1: the main window TForm1, the host of the millimetre/mil converter.
//
// The form makes the window from its stored description (layout, fonts,
// colours, caption) scaled to the screen, and hands each of the window's
// events to the converter's handler of the same name. It holds no logic of
// its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "converter/converter.h"
#include "toolkit/window.h"

namespace main_window {

// The description as stored, for a screen of 96 pixels per inch: Label1 and
// Label2, which name Edit_mm and Edit_mil.
extern const toolkit::WindowDescription kStoredDescription;
// The fields by their index in the description, which is also the tab order.
inline constexpr int kEdit_mm = 0;
inline constexpr int kEdit_mil = 1;

class TForm1 final : public toolkit::WindowEvents {
 public:
  // Makes the window with the user's decimal separator, then seeds the fields
  // (the converter's FormCreate). Application::Run shows the window.
  explicit TForm1(toolkit::Application& application);

  // The window's events, each handed to the converter.
  void KeyDown(std::uint16_t& key) override;
  void KeyPress(int field, char& key) override;
  void Changed(int field) override;
  void Entered(int field) override;
  // Takes the user's new decimal separator.
  void RegionalSettingsChanged() override;

  // The direction flag From_mm: true while Edit_mm is the source.
  bool SourceIsMm() const { return converter_.SourceIsMm(); }
  // The decimal separator that the converter uses now.
  char DecimalSeparator() const { return converter_.DecimalSeparator(); }
  toolkit::Window& window() { return window_; }

 private:
  // A field of the window as the converter's Field: the window's setter
  // already keeps the rule that the converter relies on.
  class FieldPort final : public converter::Field {
   public:
    FieldPort(toolkit::Window& window, int field) : window_(window), field_(field) {}
    std::string Text() const override { return window_.Text(field_); }
    void SetText(std::string_view text) override { window_.SetText(field_, text); }

   private:
    toolkit::Window& window_;
    int field_;
  };

  // The application as the converter's end request.
  class ApplicationPort final : public converter::Application {
   public:
    explicit ApplicationPort(toolkit::Application& application) : application_(application) {}
    void Terminate() override { application_.Terminate(); }

   private:
    toolkit::Application& application_;
  };

  toolkit::Window window_;
  FieldPort edit_mm_;
  FieldPort edit_mil_;
  ApplicationPort application_;
  converter::Converter converter_;
};

}  // namespace main_window
