// The two-way millimetre/mil converter: the event handlers of the main form,
// free of any window toolkit.
//
// The field that was entered last is the source. Each change of its text is
// read (number_text::TryReadNumber), converted by MmPerMil and rendered into the
// other field with two decimals; a text that cannot be converted puts the
// error text of the source's unit into the other field. The handlers never let
// a failure out.
//
// The window layer supplies the fields, the end request and the decimal
// separator, and delivers the events to the handlers of the same name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "number_text/number_text.h"

namespace converter {

// 0.0254 mm per mil, the nearest number value; the number core converts by it.
using number_text::MmPerMil;

inline constexpr std::string_view kMmErrorText = "mm hiba!";
inline constexpr std::string_view kMilErrorText = "mil hiba!";

inline constexpr std::uint16_t kVirtualKeyEscape = 27;

// One entry field as the converter needs it.
class Field {
 public:
  virtual ~Field() = default;
  // The text exactly as the field holds it.
  virtual std::string Text() const = 0;
  // If text equals the current text byte for byte, nothing happens. Otherwise
  // the text is replaced and the field's change handler runs exactly once
  // before this returns.
  virtual void SetText(std::string_view text) = 0;
};

// The application as the converter needs it.
class Application {
 public:
  virtual ~Application() = default;
  // Asks the message loop to end. Returns at once: the calling handler runs to
  // its end, and no handler runs after the loop has taken the request.
  virtual void Terminate() = 0;
};

class Converter {
 public:
  // separator: the decimal separator that reading, rendering, the seed and
  // the decimal keys use until SetDecimalSeparator changes it.
  Converter(Field& edit_mm, Field& edit_mil, Application& application, char separator)
      : Edit_mm(edit_mm), Edit_mil(edit_mil), application_(application), separator_(separator) {}

  // Takes a new separator between two events (the user changed the regional
  // settings): it applies from the next event on, and the texts already in
  // the fields stay as they are.
  void SetDecimalSeparator(char separator) { separator_ = separator; }
  char DecimalSeparator() const { return separator_; }

  // Seeds the fields: From_mm := true, Edit_mil := "", Edit_mm := "2" sep "54".
  void FormCreate();
  // Entering a field makes it the source and re-derives the other field.
  void Edit_mmEnter();
  void Edit_milEnter();
  // Converts the field's text into the other field when the field is the source.
  void Edit_mmChange();
  void Edit_milChange();
  // Maps a typed "," or "." to the decimal separator; other characters pass.
  void Edit_mmKeyPress(char& key);
  void Edit_milKeyPress(char& key);
  // Escape asks the application to end, whatever modifiers are held (the
  // converter does not look at them); no key is withheld from the field.
  void FormKeyDown(std::uint16_t& key);

  bool SourceIsMm() const { return From_mm; }

 private:
  Field& Edit_mm;
  Field& Edit_mil;
  Application& application_;
  char separator_;
  bool From_mm = false;
};

}  // namespace converter
