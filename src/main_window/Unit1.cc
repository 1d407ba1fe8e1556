#include "main_window/Unit1.h"

namespace main_window {

using toolkit::BorderStyle;
using toolkit::Font;

TForm1* Form1 = nullptr;

const FormDescription kStoredDescription = {
    .Form =
        {
            .Left = 300,
            .Top = 322,
            .ClientWidth = 362,
            .ClientHeight = 163,
            .Border = BorderStyle::bsDialog,
            .BorderIcons = toolkit::biSystemMenu,
            .Caption = "mm <-> mil   by the mmmil authors   V2007-10-21.",
            .BackgroundColor = toolkit::clBtnFace,
            .WindowFont =
                Font{"MS Sans Serif", -11, toolkit::Charset::Default, toolkit::clWindowText},
            .KeyPreview = true,
            .PixelsPerInch = 96,
            .TextHeight = 13,
        },
    .Label1 =
        {
            .Left = 300,
            .Top = 28,
            .Width = 54,
            .Height = 37,
            .LabelFont =
                Font{"MS Sans Serif", -32, toolkit::Charset::Default, toolkit::clWindowText},
            .Caption = "mm",
            .AutoSize = true,
        },
    .Label2 =
        {
            .Left = 300,
            .Top = 92,
            .Width = 41,
            .Height = 37,
            .LabelFont =
                Font{"MS Sans Serif", -32, toolkit::Charset::Default, toolkit::clWindowText},
            .Caption = "mil",
            .AutoSize = true,
        },
    .Edit_mm =
        {
            .BoundsRect = {8, 8, 285, 75},
            .EditFont = Font{"Arial", -64, toolkit::Charset::EastEurope, toolkit::clGreen},
            .BackgroundColor = toolkit::clSilver,
            .TabOrder = 0,
            .AutoSize = false,
        },
    .Edit_mil =
        {
            .BoundsRect = {8, 84, 285, 75},
            .EditFont = Font{"Arial", -64, toolkit::Charset::EastEurope, toolkit::clBlue},
            .BackgroundColor = toolkit::clSilver,
            .TabOrder = 1,
            .AutoSize = false,
        },
};

TForm1::TForm1(toolkit::Application& owner) : toolkit::Form(owner) {
  const FormDescription description =
      ScaledToScreen(kStoredDescription, toolkit::ScreenPixelsPerInch(),
                     [](const Font& font) { return toolkit::MeasureText(font, "0").Height; });
  SetProperties(description.Form);
  Label1 = &AddLabel(description.Label1);
  Label2 = &AddLabel(description.Label2);
  Edit_mm = &AddEdit(description.Edit_mm);
  Edit_mil = &AddEdit(description.Edit_mil);
  // Each label names its field for screen readers.
  Label1->SetFocusControl(*Edit_mm);
  Label2->SetFocusControl(*Edit_mil);
  converter_.emplace(*Edit_mm, *Edit_mil, owner, UserDecimalSeparator());
  owner.OnRegionalSettingsChange = [this] {
    converter_->Converter().SetDecimalSeparator(UserDecimalSeparator());
  };

  OnCreate = [this] { FormCreate(); };
  OnKeyDown = [this](std::uint16_t& key, toolkit::ShiftState shift) { FormKeyDown(key, shift); };
  Edit_mm->OnChange = [this] { Edit_mmChange(); };
  Edit_mm->OnEnter = [this] { Edit_mmEnter(); };
  Edit_mm->OnKeyPress = [this](char& key) { Edit_mmKeyPress(key); };
  Edit_mil->OnChange = [this] { Edit_milChange(); };
  Edit_mil->OnEnter = [this] { Edit_milEnter(); };
  Edit_mil->OnKeyPress = [this](char& key) { Edit_milKeyPress(key); };
}

TForm1::~TForm1() { Owner().OnRegionalSettingsChange = nullptr; }

void TForm1::FormCreate() { converter_->Converter().FormCreate(); }
void TForm1::Edit_mmEnter() { converter_->Converter().Edit_mmEnter(); }
void TForm1::Edit_milEnter() { converter_->Converter().Edit_milEnter(); }
void TForm1::Edit_mmChange() { converter_->Converter().Edit_mmChange(); }
void TForm1::Edit_milChange() { converter_->Converter().Edit_milChange(); }
void TForm1::Edit_mmKeyPress(char& key) { converter_->Converter().Edit_mmKeyPress(key); }
void TForm1::Edit_milKeyPress(char& key) { converter_->Converter().Edit_milKeyPress(key); }
void TForm1::FormKeyDown(std::uint16_t& key, toolkit::ShiftState shift) {
  converter_->Converter().FormKeyDown(key, ConverterShiftState(shift));
}

}  // namespace main_window
