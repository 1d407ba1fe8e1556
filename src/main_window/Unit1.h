// Unit1: the main window TForm1, the host of the millimetre/mil converter.
//
// The form loads its stored description (layout, fonts, colours, caption,
// frame, tab order) scaled to the screen, and binds the events of its fields
// to the converter's handlers. It holds no logic of its own: the handlers
// below hand each event to converter::Converter.
#pragma once

#include <cstdint>
#include <optional>

#include "main_window/converter_binding.h"
#include "main_window/form_scaling.h"
#include "toolkit/toolkit.h"

namespace main_window {

// The description as stored, for a screen of 96 pixels per inch.
extern const FormDescription kStoredDescription;

class TForm1 : public toolkit::Form {
 public:
  // Loads the description; no handler runs here. The application runs
  // OnCreate (FormCreate) once the form exists.
  // Creates the converter with the user's decimal separator and binds the
  // application's regional-settings notice to it.
  explicit TForm1(toolkit::Application& owner);
  ~TForm1() override;

  // The components, created by the description in the order Label1, Label2,
  // Edit_mm, Edit_mil and owned by the form.
  toolkit::Edit* Edit_mm = nullptr;
  toolkit::Edit* Edit_mil = nullptr;
  toolkit::Label* Label1 = nullptr;
  toolkit::Label* Label2 = nullptr;

  // The handlers that the description binds to the events.
  void FormCreate();
  void Edit_mmEnter();
  void Edit_milEnter();
  void Edit_mmChange();
  void Edit_milChange();
  void Edit_mmKeyPress(char& key);
  void Edit_milKeyPress(char& key);
  void FormKeyDown(std::uint16_t& key, toolkit::ShiftState shift);

  // The direction flag From_mm: true while Edit_mm is the source.
  bool SourceIsMm() const { return converter_->Converter().SourceIsMm(); }
  // The decimal separator that the converter uses now.
  char DecimalSeparator() const { return converter_->Converter().DecimalSeparator(); }

 private:
  // Holds From_mm and the decimal separator; created once the fields exist.
  std::optional<ConverterBinding> converter_;
};

// The single instance, created by the program's entry.
extern TForm1* Form1;

}  // namespace main_window
