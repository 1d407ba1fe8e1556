// The binding of the converter to the toolkit: the converter's ports on the
// toolkit's fields and application, the key-down's terms, and the user's
// decimal separator. The converter and the toolkit know nothing of each
// other; this is where they meet.
#pragma once

#include <string>
#include <string_view>

#include "converter/converter.h"
#include "toolkit/toolkit.h"

namespace main_window {

// The converter with its ports on two toolkit fields and the application.
class ConverterBinding {
 public:
  ConverterBinding(toolkit::Edit& edit_mm, toolkit::Edit& edit_mil,
                   toolkit::Application& application, char separator)
      : mm_(edit_mm),
        mil_(edit_mil),
        application_(application),
        converter_(mm_, mil_, application_, separator) {}
  ConverterBinding(const ConverterBinding&) = delete;
  ConverterBinding& operator=(const ConverterBinding&) = delete;

  converter::Converter& Converter() { return converter_; }
  const converter::Converter& Converter() const { return converter_; }

 private:
  // A toolkit field as the converter's Field: the toolkit's setter already
  // keeps the rule that the converter relies on.
  class FieldPort final : public converter::Field {
   public:
    explicit FieldPort(toolkit::Edit& edit) : edit_(edit) {}
    std::string Text() const override { return edit_.Text(); }
    void SetText(std::string_view text) override { edit_.SetText(text); }

   private:
    toolkit::Edit& edit_;
  };

  // The toolkit's application as the converter's end request.
  class ApplicationPort final : public converter::Application {
   public:
    explicit ApplicationPort(toolkit::Application& application) : application_(application) {}
    void Terminate() override { application_.Terminate(); }

   private:
    toolkit::Application& application_;
  };

  FieldPort mm_;
  FieldPort mil_;
  ApplicationPort application_;
  converter::Converter converter_;
};

// The key-down's modifiers in the converter's terms.
converter::ShiftState ConverterShiftState(toolkit::ShiftState shift);

// The decimal separator for the user's regional settings as they are now.
char UserDecimalSeparator();

}  // namespace main_window
