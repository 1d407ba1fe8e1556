// What a backend sees of the components beyond their public interface: the
// Impl that it defines for each of them, and the event rules that every
// backend applies alike. A backend calls these where its platform delivers
// an event, so that which handler runs, and when none may, is decided here
// once. Included by the backends' sources and their test seams only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/toolkit.h"

namespace toolkit {

class Backend {
 public:
  using ApplicationImpl = Application::Impl;
  using FormImpl = Form::Impl;
  using EditImpl = Edit::Impl;
  using LabelImpl = Label::Impl;

  static ApplicationImpl& Of(const Application& application) { return *application.impl_; }
  static FormImpl& Of(const Form& form) { return *form.impl_; }
  static EditImpl& Of(const Edit& edit) { return *edit.impl_; }
  static LabelImpl& Of(const Label& label) { return *label.impl_; }

  // The stored description of a component, as it was created.
  static const EditProperties& Properties(const Edit& edit) { return edit.properties_; }
  static const LabelProperties& Properties(const Label& label) { return label.properties_; }
  static Form& Owner(const Edit& edit) { return edit.owner_; }
  // The field that the label names (Label::SetFocusControl), or null.
  static Edit* FocusControl(const Label& label) { return label.focus_control_; }

  // The components of a form in creation order, and its fields in tab order.
  static const std::vector<std::unique_ptr<Label>>& Labels(const Form& form) {
    return form.labels_;
  }
  static const std::vector<std::unique_ptr<Edit>>& Fields(const Form& form) { return form.edits_; }
  static std::vector<Edit*> FieldsInTabOrder(const Form& form);
  // The field after (or before) from in tab order, wrapping around at either
  // end; null when from is not a field of form.
  static Edit* NextInTabOrder(const Form& form, const Edit* from, bool forward);
  // The field that activating the form focuses: the active one, or before
  // the first activation the first in tab order; null without fields.
  static Edit* FieldToFocus(const Form& form);
  static bool Closing(const Form& form) { return form.closing_; }

  // The events. Each runs the handler that the rules call for, through
  // Application::CallHandler, or none.

  // The field's text has changed: OnChange, unless the form is being
  // destroyed.
  static void Changed(Edit& edit);
  // The field has taken the keyboard focus. When that moves the form's focus
  // to it, the whole text is selected (unless a left-button press moved it)
  // and OnEnter runs; a focus given back to the field that had it enters
  // nothing.
  static void Focused(Edit& edit, bool by_left_press);
  // A key-down in the field: with KeyPreview the form's OnKeyDown sees it
  // first and may change key. True when the key is withheld from the field
  // (key is 0).
  static bool KeyDown(Edit& edit, std::uint16_t& key, ShiftState shift);
  // A character typed into the field: OnKeyPress, which may replace key.
  static void KeyPress(Edit& edit, char& key);
  // The form's window was closed: closing the main form ends the application.
  static void Closed(Form& form);

  // The end request has reached the loop of Run: from now on no handler
  // runs. False when no loop of Run is running to take it.
  static bool TakeEndRequest(Application& application);
  // The session ends: the forms are destroyed without any handler.
  static void EndSession(Application& application) { application.DestroyForms(); }
  // For the test seams only: an end request that no loop has taken is
  // forgotten.
  static void ForgetEndRequest(Application& application) { application.terminated_ = false; }
};

}  // namespace toolkit
