#include "converter/converter.h"

#include "number_text/number_text.h"

namespace converter {
namespace {

enum class Direction { kMmToMil, kMilToMm };

// Reads source, converts it and renders the result; false when any step
// fails. A rejected text is ordinary input (every keystroke can make one), so
// this path throws nothing.
bool Convert(const std::string& source, char separator, Direction direction, std::string* result) {
  number_text::Extended value;
  if (number_text::TryReadNumber(source, separator, &value) != number_text::ReadError::kNone) {
    return false;
  }
  // mm / MmPerMil overflows above about 3.02e4930 mm; the product can only
  // underflow, which is silent.
  number_text::Extended converted;
  if (!(direction == Direction::kMmToMil ? number_text::MillimetresToMils(value, &converted)
                                         : number_text::MilsToMillimetres(value, &converted))) {
    return false;
  }
  *result = number_text::RenderNumber(converted, separator);
  return true;
}

// One conversion from source into target; any failure, from the reading to
// the setting of the target's text, shows error_text in target instead.
void Derive(const Field& source, Field& target, char separator, Direction direction,
            std::string_view error_text) {
  bool converted = false;
  try {
    std::string result;
    if (Convert(source.Text(), separator, direction, &result)) {
      target.SetText(result);
      converted = true;
    }
  } catch (...) {
    converted = false;
  }
  if (!converted) target.SetText(error_text);
}

char MapDecimalKey(char key, char separator) { return key == ',' || key == '.' ? separator : key; }

}  // namespace

void Converter::FormCreate() {
  From_mm = true;
  Edit_mil.SetText("");
  Edit_mm.SetText(std::string{'2', separator_, '5', '4'});
}

void Converter::Edit_mmEnter() {
  From_mm = true;
  Edit_mmChange();
}

void Converter::Edit_milEnter() {
  From_mm = false;
  Edit_milChange();
}

void Converter::Edit_mmChange() {
  if (!From_mm) return;
  Derive(Edit_mm, Edit_mil, separator_, Direction::kMmToMil, kMmErrorText);
}

void Converter::Edit_milChange() {
  if (From_mm) return;
  Derive(Edit_mil, Edit_mm, separator_, Direction::kMilToMm, kMilErrorText);
}

void Converter::Edit_mmKeyPress(char& key) { key = MapDecimalKey(key, separator_); }

void Converter::Edit_milKeyPress(char& key) { key = MapDecimalKey(key, separator_); }

void Converter::FormKeyDown(std::uint16_t& key) {
  if (key == kVirtualKeyEscape) application_.Terminate();
}

}  // namespace converter
