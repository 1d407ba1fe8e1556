/*
 * Builds the converter's window and passes its events on. Construction scales the stored layout,
 * creates the window, wraps its two fields and the application in ports and hands those to the
 * converter. Each field event carries an index that picks the mm or the mil handler. A converted
 * text written through a port can raise a change event for the other field, which the converter
 * ignores because that field is not the source.
 */
#include "main_window/Unit1.h"

#include "main_window/form_scaling.h"
#include "user_locale/user_locale.h"

namespace main_window {
namespace {

using toolkit::Charset;
using toolkit::clBtnFace;
using toolkit::clWindowText;
using toolkit::Font;

constexpr toolkit::Color clSilver = toolkit::Color::Rgb(192, 192, 192);
constexpr toolkit::Color clGreen = toolkit::Color::Rgb(0, 128, 0);
constexpr toolkit::Color clBlue = toolkit::Color::Rgb(0, 0, 255);

toolkit::WindowDescription ScaledDescription() {
  return ScaledToScreen(kStoredDescription, toolkit::ScreenPixelsPerInch(),
                        [](const Font& font) { return toolkit::MeasureText(font, "0").Height; });
}

}  // namespace

// The entries of Fields must stay in the order of kEdit_mm (0) and kEdit_mil (1), because events
// and ports address a field by its position.
const toolkit::WindowDescription kStoredDescription = {
    .Left = 300,
    .Top = 322,
    .ClientWidth = 362,
    .ClientHeight = 163,
    .Caption = "mm <-> mil   by the mmmil authors   V2007-10-21.",
    .BackgroundColor = clBtnFace,
    .WindowFont = Font{"MS Sans Serif", -11, Charset::Default, clWindowText},
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .Labels =
        {
            // Label1
            {.Left = 300,
             .Top = 28,
             .LabelFont = Font{"MS Sans Serif", -32, Charset::Default, clWindowText},
             .Caption = "mm"},
            // Label2
            {.Left = 300,
             .Top = 92,
             .LabelFont = Font{"MS Sans Serif", -32, Charset::Default, clWindowText},
             .Caption = "mil"},
        },
    .Fields =
        {
            // Edit_mm
            {.BoundsRect = {8, 8, 285, 75},
             .EditFont = Font{"Arial", -64, Charset::EastEurope, clGreen},
             .BackgroundColor = clSilver},
            // Edit_mil
            {.BoundsRect = {8, 84, 285, 75},
             .EditFont = Font{"Arial", -64, Charset::EastEurope, clBlue},
             .BackgroundColor = clSilver},
        },
};

TForm1::TForm1(toolkit::Application& application)
    : window_(application, ScaledDescription(), *this),
      edit_mm_(window_, kEdit_mm),
      edit_mil_(window_, kEdit_mil),
      application_(application),
      converter_(edit_mm_, edit_mil_, application_, user_locale::UserDecimalSeparator()) {
  // Seeding waits for the body because its change events come back through Changed, which uses
  // converter_: 2.54 mm puts 100.00 into the mil field.
  converter_.FormCreate();
}

void TForm1::KeyDown(std::uint16_t& key) {
  converter_.FormKeyDown(key);
}

void TForm1::KeyPress(int field, char& key) {
  if (field == kEdit_mm) {
    converter_.Edit_mmKeyPress(key);
  } else {
    converter_.Edit_milKeyPress(key);
  }
}

void TForm1::Changed(int field) {
  if (field == kEdit_mm) {
    converter_.Edit_mmChange();
  } else {
    converter_.Edit_milChange();
  }
}

// Entering can rewrite the other text: 1 mm gives 39.37 mil, and entering the mil field then turns
// the 1 into 1.00.
void TForm1::Entered(int field) {
  if (field == kEdit_mm) {
    converter_.Edit_mmEnter();
  } else {
    converter_.Edit_milEnter();
  }
}

void TForm1::RegionalSettingsChanged() {
  converter_.SetDecimalSeparator(user_locale::UserDecimalSeparator());
}

}  // namespace main_window
