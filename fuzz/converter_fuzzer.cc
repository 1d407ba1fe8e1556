// Fuzzes the converter with event sequences on two in-memory fields that
// honour the window's setter rule.
//
// Input: the first byte chooses the starting decimal separator (bit 0); each
// following byte is one user action on the focused field:
//   Tab (9)        focus to the other field, its text selected (its entry handler runs)
//   2              a click into the other field: focus moves, nothing selected
//   Escape (27)    key-down of Escape: the program ends, the sequence stops
//   1              the user's regional settings change the separator
//   Ctrl+V (22)    paste: the next byte gives a length, the bytes after it the text
//   Ctrl+X (24)    cut the selection
//   Ctrl+Z (26)    undo the last edit of the field
//   Backspace (8)  delete the selection or the last character
//   any other      typed: key-down, then the character event (which may map
//                  it), then the field inserts the character
// After FormCreate and the first activation (the entry of the millimetre
// field), and after every action:
//  - no failure leaves a handler;
//  - a change handler never runs inside a change handler that is itself
//    nested, and the nested one sets no text;
//  - the focused field is the source, and its text is what the user made it;
//  - the other field shows the conversion of the source text, or the source
//    unit's error text (until a separator change, which rewrites nothing, is
//    followed by an event of the source field);
//  - the character event maps exactly "," and "." to the separator, and the
//    key-down handler withholds no key.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "converter/converter.h"
#include "fuzz_check.h"
#include "host_value.h"
#include "number_text/number_text.h"

namespace {

struct Nesting {
  int depth = 0;   // change handlers running now
  int events = 0;  // change events since the last reset
  int deepest = 0;
};

// A field with the window's rule: setting an equal text does nothing, any
// other text replaces it and runs the change handler before returning.
class MemoryField : public converter::Field {
 public:
  MemoryField(const char* name, Nesting& nesting) : name_(name), nesting_(nesting) {}

  std::function<void()> on_change;

  std::string Text() const override { return text_; }

  void SetText(std::string_view text) override {
    // Only the source's handler sets texts; a nested handler must not.
    CHECK(nesting_.depth <= 1, "%s set to '%.*s' from a nested handler", name_,
          static_cast<int>(text.size()), text.data());
    if (text == text_) return;
    text_ = std::string(text);
    Changed();
  }

  // A user edit: the text is already different.
  void UserEdit(std::string text) {
    if (text == text_) return;  // no change, no event
    text_ = std::move(text);
    Changed();
  }

 private:
  void Changed() {
    ++nesting_.depth;
    ++nesting_.events;
    if (nesting_.depth > nesting_.deepest) nesting_.deepest = nesting_.depth;
    CHECK(nesting_.depth <= 2, "change handlers nested %d deep", nesting_.depth);
    try {
      on_change();
    } catch (...) {
      CHECK(false, "a failure left the change handler of %s", name_);
    }
    --nesting_.depth;
  }

  const char* name_;
  Nesting& nesting_;
  std::string text_;
};

class CountingApplication : public converter::Application {
 public:
  void Terminate() override { ++requests; }
  int requests = 0;
};

// What the other field must show for the source text.
std::string Expected(const std::string& source, char separator, bool from_mm) {
  number_text::Extended value{};
  if (number_text::TryReadNumber(source, separator, &value) == number_text::ReadError::kNone) {
    // One rounded x87 division or multiplication, in the unit's default state,
    // is what the converter must reproduce.
    const long double length = HostValue(value);
    const long double mm_per_mil = HostValue(converter::MmPerMil);
    const long double converted = from_mm ? length / mm_per_mil : length * mm_per_mil;
    if (std::isfinite(converted)) {
      return number_text::RenderNumber(LibraryValue(converted), separator);
    }
  }
  return std::string(from_mm ? converter::kMmErrorText : converter::kMilErrorText);
}

class Session {
 public:
  Session() {
    fields_[0].on_change = [this] { converter_.Edit_mmChange(); };
    fields_[1].on_change = [this] { converter_.Edit_milChange(); };
  }

  void Start(char separator) {
    separator_ = separator;
    converter_.SetDecimalSeparator(separator);
    Run([this] { converter_.FormCreate(); });
    const std::string seed = std::string("2") + separator + "54";
    const std::string hundred = std::string("100") + separator + "00";
    CHECK(fields_[0].Text() == seed, "seed '%s'", fields_[0].Text().c_str());
    CHECK(fields_[1].Text() == hundred, "'%s'", fields_[1].Text().c_str());
    typed_[0] = fields_[0].Text();
    typed_[1] = fields_[1].Text();
    Enter(0, true);  // the first activation
  }

  // Returns false when the action ended the program.
  bool Act(const std::uint8_t*& p, const std::uint8_t* end) {
    const std::uint8_t action = *p++;
    switch (action) {
      case 9:
        Enter(1 - focus_, true);
        return true;
      case 2:
        Enter(1 - focus_, false);
        return true;
      case 27: {
        KeyDown(27);
        CHECK(application_.requests == 1, "%d end requests", application_.requests);
        return false;
      }
      case 1:
        separator_ = separator_ == '.' ? ',' : '.';
        converter_.SetDecimalSeparator(separator_);
        stale_ = true;
        return true;
      case 22: {
        KeyDown('V');
        KeyPress(22);
        std::string pasted;
        if (p != end) {
          std::size_t length = *p++ % 24;
          for (; length > 0 && p != end; --length, ++p) {
            if (*p != 0) pasted += static_cast<char>(*p);  // field texts hold no NUL
          }
        }
        Edit(selected_ ? pasted : typed_[focus_] + pasted);
        return true;
      }
      case 24:
        KeyDown('X');
        KeyPress(24);
        if (selected_) Edit("");
        return true;
      case 26:
        KeyDown('Z');
        KeyPress(26);
        Edit(before_edit_[focus_]);
        return true;
      case 8:
        KeyDown(8);
        KeyPress(8);
        if (selected_) {
          Edit("");
        } else if (!typed_[focus_].empty()) {
          Edit(typed_[focus_].substr(0, typed_[focus_].size() - 1));
        }
        return true;
      default: {
        const char c = static_cast<char>(action);
        KeyDown(static_cast<std::uint16_t>(c >= 'a' && c <= 'z' ? c - 32 : action));
        const char inserted = KeyPress(c);
        if (inserted == '\r' || inserted == 0) return true;  // Enter changes no text
        Edit(selected_ ? std::string(1, inserted) : typed_[focus_] + inserted);
        return true;
      }
    }
  }

  void CheckState() {
    CHECK(nesting_.depth == 0, "depth %d after an action", nesting_.depth);
    CHECK(converter_.SourceIsMm() == (focus_ == 0), "the focused field is not the source");
    const MemoryField& source = fields_[focus_];
    const MemoryField& other = fields_[1 - focus_];
    CHECK(source.Text() == typed_[focus_], "source '%s', typed '%s'", source.Text().c_str(),
          typed_[focus_].c_str());
    if (stale_) return;
    const std::string expected = Expected(source.Text(), separator_, focus_ == 0);
    CHECK(other.Text() == expected, "source '%s' (%s): other shows '%s', expected '%s'",
          source.Text().c_str(), focus_ == 0 ? "mm" : "mil", other.Text().c_str(),
          expected.c_str());
  }

 private:
  // Runs one handler the way the window does: nothing may come out of it.
  void Run(const std::function<void()>& handler) {
    nesting_.events = 0;
    try {
      handler();
    } catch (...) {
      CHECK(false, "a failure left a handler");
    }
  }

  void Enter(int field, bool select_all) {
    focus_ = field;
    selected_ = select_all;
    typed_[field] = fields_[field].Text();  // the source from now on, as it stands
    Run([this, field] {
      if (field == 0) {
        converter_.Edit_mmEnter();
      } else {
        converter_.Edit_milEnter();
      }
    });
    CHECK(nesting_.events <= 1, "%d change events on entry", nesting_.events);
    typed_[1 - field] = fields_[1 - field].Text();
    stale_ = false;  // the entry re-derived the other field
  }

  void KeyDown(std::uint16_t key) {
    std::uint16_t code = key;
    Run([this, &code] { converter_.FormKeyDown(code); });
    CHECK(code == key, "key %u withheld as %u", key, code);
  }

  char KeyPress(char key) {
    char mapped = key;
    Run([this, &mapped] {
      if (focus_ == 0) {
        converter_.Edit_mmKeyPress(mapped);
      } else {
        converter_.Edit_milKeyPress(mapped);
      }
    });
    const char expected = key == ',' || key == '.' ? separator_ : key;
    CHECK(mapped == expected, "'%c' became '%c'", key, mapped);
    return mapped;
  }

  // The user changes the focused field's text.
  void Edit(std::string text) {
    if (text == typed_[focus_]) return;
    before_edit_[focus_] = typed_[focus_];
    typed_[focus_] = text;
    selected_ = false;
    Run([this, &text] { fields_[focus_].UserEdit(text); });
    CHECK(nesting_.events >= 1 && nesting_.events <= 2, "%d change events for one edit",
          nesting_.events);
    stale_ = false;  // the source's change handler ran
  }

  Nesting nesting_;
  MemoryField fields_[2] = {MemoryField("Edit_mm", nesting_), MemoryField("Edit_mil", nesting_)};
  CountingApplication application_;
  char separator_ = '.';
  converter::Converter converter_{fields_[0], fields_[1], application_, separator_};
  int focus_ = 0;
  bool selected_ = false;
  bool stale_ = false;
  std::string typed_[2];        // each field's text as the user left it
  std::string before_edit_[2];  // before the last user edit, for undo
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Session session;
  session.Start((data[0] & 1) != 0 ? ',' : '.');
  session.CheckState();
  const std::uint8_t* p = data + 1;
  const std::uint8_t* const end = data + size;
  while (p != end) {
    const bool running = session.Act(p, end);
    session.CheckState();
    if (!running) break;
  }
  return 0;
}
