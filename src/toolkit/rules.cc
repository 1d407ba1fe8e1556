// The toolkit rules that do not depend on the backend.
#include "toolkit/rules.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit {

std::string ApplicationTitle(std::string_view program_path) {
  const std::size_t slash = program_path.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // Only ASCII letters change case: a byte of a multi-byte character is left
  // as it is, so a UTF-8 name stays valid.
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

// Forms are owned by the application; the first one created is the main form.
void Application::AdoptForm(std::unique_ptr<Form> form) {
  Form& created = *form;
  forms_.push_back(std::move(form));
  CallHandler(created.OnCreate);
  if (main_form_ == nullptr) main_form_ = &created;
}

void Application::FreeForm(Form& form) {
  if (main_form_ == &form) main_form_ = nullptr;
  for (auto it = forms_.begin(); it != forms_.end(); ++it) {
    if (it->get() == &form) {
      forms_.erase(it);
      return;
    }
  }
}

Form* Application::MainForm() const { return main_form_; }

// The same on every backend: only the error box itself differs.
void Application::HandleException(std::exception_ptr failure) noexcept {
  std::string message;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& exception) {
    message = exception.what();
  } catch (...) {
    message = "An unexpected failure occurred";
  }
  try {
    ShowException(message);
  } catch (...) {
    // Nothing is left to report it with.
  }
}

}  // namespace toolkit
