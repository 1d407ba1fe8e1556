// The toolkit's rules that do not depend on the backend: the application's
// loop and end request, the forms and their components, and which handler
// each event runs. The backends supply the hooks declared private in
// toolkit.h and call the event rules of Backend.
#include "toolkit/rules.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/backend.h"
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

bool TextFits(int text_width, int inner_width) { return text_width < inner_width; }

// ---------------------------------------------------------------------------
// Application.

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

void Application::DestroyForms() {
  loop_ended_ = true;
  main_form_ = nullptr;
  while (!forms_.empty()) forms_.pop_back();
}

int Application::Run() {
  // A request made before the loop (in OnCreate, say) ends the program
  // without showing the window.
  if (!terminated_) {
    ShowMainFormAtStart();
    running_ = true;
    RunLoop();
    running_ = false;
  }
  DestroyForms();
  return 0;
}

void Application::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  PostEndRequest();
}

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

void Application::ShowException(std::string_view message) {
  if (loop_ended_) return;
  ShowErrorBox(ErrorBoxText(message));
}

bool Backend::TakeEndRequest(Application& application) {
  if (!application.running_) return false;
  application.loop_ended_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Form and its components.

void Form::DestroyComponents() {
  // Destroying the windows moves and clears the focus: nothing of that may
  // reach a handler.
  closing_ = true;
  active_ = nullptr;
  ReleaseWindow();
  edits_.clear();
  labels_.clear();
}

void Form::SetProperties(const FormProperties& properties) {
  key_preview_ = properties.KeyPreview;
  SetUpWindow(properties);
}

Label& Form::AddLabel(const LabelProperties& properties) {
  LabelProperties fitted = properties;
  if (properties.AutoSize) {
    // The label takes exactly the size of its caption, keeping its left and
    // top edge.
    const TextExtent extent = MeasureText(properties.LabelFont, properties.Caption);
    fitted.Width = extent.Width;
    fitted.Height = extent.Height;
  }
  labels_.push_back(std::unique_ptr<Label>(new Label(*this, fitted)));
  return *labels_.back();
}

Edit& Form::AddEdit(const EditProperties& properties) {
  edits_.push_back(std::unique_ptr<Edit>(new Edit(*this, properties)));
  ArrangeTabOrder();
  return *edits_.back();
}

void Label::SetFocusControl(Edit& edit) {
  focus_control_ = &edit;
  NameFocusControl();
}

std::vector<Edit*> Backend::FieldsInTabOrder(const Form& form) {
  std::vector<Edit*> order;
  for (const auto& edit : form.edits_) order.push_back(edit.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Edit* a, const Edit* b) { return a->TabOrder() < b->TabOrder(); });
  return order;
}

Edit* Backend::NextInTabOrder(const Form& form, const Edit* from, bool forward) {
  const std::vector<Edit*> order = FieldsInTabOrder(form);
  const auto found = std::find(order.begin(), order.end(), from);
  if (found == order.end()) return nullptr;
  const std::size_t count = order.size();
  const std::size_t index = static_cast<std::size_t>(found - order.begin());
  return order[forward ? (index + 1) % count : (index + count - 1) % count];
}

Edit* Backend::FieldToFocus(const Form& form) {
  if (form.active_ != nullptr) return form.active_;
  const std::vector<Edit*> order = FieldsInTabOrder(form);
  return order.empty() ? nullptr : order.front();
}

// ---------------------------------------------------------------------------
// The events.

void Backend::Changed(Edit& edit) {
  if (edit.owner_.closing_) return;
  edit.owner_.Owner().CallHandler(edit.OnChange);
}

void Backend::Focused(Edit& edit, bool by_left_press) {
  Form& form = edit.owner_;
  // The platform also gives the focus back to the same field when the
  // window is activated again, restored, or a menu closes: only a move of
  // the form's focus enters the field.
  if (form.closing_ || form.active_ == &edit) return;
  form.active_ = &edit;
  if (!by_left_press) edit.SelectAll();
  form.Owner().CallHandler(edit.OnEnter);
}

bool Backend::KeyDown(Edit& edit, std::uint16_t& key, ShiftState shift) {
  Form& form = edit.owner_;
  if (!form.key_preview_ || form.closing_) return false;
  form.Owner().CallHandler(form.OnKeyDown, key, shift);
  return key == 0;
}

void Backend::KeyPress(Edit& edit, char& key) {
  if (edit.owner_.closing_) return;
  edit.owner_.Owner().CallHandler(edit.OnKeyPress, key);
}

void Backend::Closed(Form& form) {
  // No close query and no close handler.
  Application& application = form.Owner();
  if (application.MainForm() == &form) application.Terminate();
}

}  // namespace toolkit
