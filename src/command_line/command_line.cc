#include "command_line/command_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "converter/converter.h"
#include "user_locale/user_locale.h"

namespace command_line {
namespace {

// Each window option says whether a value follows it as the next argument,
// and whether it is handed on to the window.
struct WindowOption {
  std::string_view name;
  bool takes_value;
  bool handed_on;
};

#ifdef _WIN32
// The Win32 window takes no option.
constexpr std::span<const WindowOption> kWindowOptions;
// These options take their value attached with "=".
constexpr std::span<const WindowOption> kWindowOptionsWithEquals;
#else
// These are Qt's documented options (QGuiApplication, QApplication and the
// X11 platform). Those that choose the platform, the display, the style and the
// session reach Qt; those that would change the window's own title, place,
// size, icon, direction or looks are accepted and left out, since the window
// has them fixed.
constexpr WindowOption kWindowOptionTable[] = {
    {"-platform", true, true},      {"-platformpluginpath", true, true},
    {"-platformtheme", true, true}, {"-plugin", true, true},
    {"-display", true, true},       {"-style", true, true},
    {"-session", true, true},       {"-qwindowgeometry", true, false},
    {"-geometry", true, false},     {"-qwindowtitle", true, false},
    {"-qwindowicon", true, false},  {"-stylesheet", true, false},
    {"-reverse", false, false},     {"-widgetcount", false, false},
};
constexpr std::span<const WindowOption> kWindowOptions = kWindowOptionTable;
// The value is part of the same argument here, so takes_value is false even for options that carry
// one: "-style=fusion" is handed on whole and the next argument is left alone.
constexpr WindowOption kWindowOptionsWithEqualsTable[] = {
    {"-style=", false, true}, {"-stylesheet=", false, false}, {"-qmljsdebugger=", false, false}};
constexpr std::span<const WindowOption> kWindowOptionsWithEquals = kWindowOptionsWithEqualsTable;
#endif

// Returns the window option that argument is, or nullptr.
const WindowOption* FindWindowOption(std::string_view argument) {
  // A full match is needed here, a prefix in the second loop. "-style" is found here and makes the
  // parser take the next argument, while "-style=fusion" is found only below.
  for (const WindowOption& option : kWindowOptions) {
    if (argument == option.name) return &option;
  }
  for (const WindowOption& option : kWindowOptionsWithEquals) {
    if (argument.starts_with(option.name)) return &option;
  }
  return nullptr;
}

Request UsageError(std::string message) {
  Request request;
  request.action = Request::Action::kUsageError;
  request.error = std::move(message);
  return request;
}

// Names the conversion option of source in messages.
std::string_view OptionOf(Source source) { return source == Source::kMm ? "--mm" : "--mil"; }

// Tells whether argument is "--name" or "--name=VALUE", and puts the value
// after "=", if any, into attached.
bool MatchOption(std::string_view argument, std::string_view name,
                 std::optional<std::string_view>* attached) {
  if (argument == name) {
    *attached = std::nullopt;
    return true;
  }
  // The size test comes first so that the index is in range. "--mm=5" gives "5" and "--mm=" gives
  // an empty value, which still counts as a text. "--mmx" fails at the "=" test and leaves
  // attached untouched.
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    *attached = argument.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

std::string Quoted(std::string_view bytes) {
  std::string quoted(1, '\'');
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F && byte != '\\' && byte != '\'') {
      quoted += byte;
    } else {
      quoted += '\\';
      quoted += static_cast<char>('0' + (code >> 6));
      quoted += static_cast<char>('0' + ((code >> 3) & 7));
      quoted += static_cast<char>('0' + (code & 7));
    }
  }
  quoted += '\'';
  return quoted;
}

Request ParseArguments(std::span<const std::string_view> arguments) {
  Request request;
  std::optional<Source> source;
  bool has_text = false;
  bool reads_input = false;  // "-" after --mm or --mil
  bool options_ended = false;
  std::string_view first_window_option;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::optional<std::string_view> attached;
    if (options_ended) {
      if (!source.has_value() || has_text) {
        return UsageError("unexpected argument " + Quoted(argument));
      }
      request.text = std::string(argument);
      has_text = true;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--help") {
      request.action = Request::Action::kHelp;
      return request;
    }
    if (argument == "--version") {
      request.action = Request::Action::kVersion;
      return request;
    }
    Source this_source = Source::kMm;
    if (MatchOption(argument, "--mm", &attached) ||
        (this_source = Source::kMil, MatchOption(argument, "--mil", &attached))) {
      if (source.has_value()) {
        return UsageError(*source == this_source
                              ? std::string(OptionOf(this_source)) + " is given more than once"
                              : "--mm and --mil exclude each other");
      }
      source = this_source;
      if (attached.has_value()) {
        request.text = std::string(*attached);
        has_text = true;
      } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
        request.text = std::string(arguments[++i]);
        has_text = true;
        reads_input = request.text == "-";
      }
      continue;
    }
    if (MatchOption(argument, "--separator", &attached)) {
      if (!attached.has_value()) {
        if (i + 1 == arguments.size()) return UsageError("option '--separator' needs a value");
        attached = arguments[++i];
      }
      if (*attached != "." && *attached != ",") {
        return UsageError("the separator must be '.' or ',', not " + Quoted(*attached));
      }
      request.separator = (*attached)[0];
      continue;
    }
    const WindowOption* option = FindWindowOption(argument);
    if (option != nullptr) {
      if (first_window_option.empty()) first_window_option = argument;
      if (option->takes_value && i + 1 == arguments.size()) {
        return UsageError("option " + Quoted(argument) + " needs a value");
      }
      if (option->handed_on) request.window_arguments.emplace_back(argument);
      if (option->takes_value) {
        ++i;
        if (option->handed_on) request.window_arguments.emplace_back(arguments[i]);
      }
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      return UsageError("unknown option " + Quoted(argument));
    }
    return UsageError("unexpected argument " + Quoted(argument));
  }
  if (source.has_value()) {
    if (!first_window_option.empty()) {
      return UsageError("the window option " + Quoted(first_window_option) + " does not go with " +
                        std::string(OptionOf(*source)));
    }
    request.source = *source;
    request.action = has_text && !reads_input ? Request::Action::kConvertText
                                              : Request::Action::kFilter;
    return request;
  }
  if (request.separator.has_value()) {
    return UsageError("--separator goes only with --mm or --mil");
  }
  request.action = Request::Action::kWindow;
  return request;
}

char SeparatorFor(const Request& request) {
  if (request.separator.has_value()) return *request.separator;
  return user_locale::UserDecimalSeparator();
}

// ---------------------------------------------------------------------------
// The window's converter runs here on two fields held in memory.

namespace {

// A field with the window's setter rule: a text equal to the current one
// changes nothing; any other replaces it and runs the field's change handler
// before SetText returns.
class MemoryField : public converter::Field {
 public:
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    if (text == text_) return;
    // The new text must be in place before the handler runs, because the handler reads it back
    // through Text().
    text_.assign(text.data(), text.size());
    if (converter_ != nullptr) (converter_->*on_change_)();
  }
  const std::string& text() const { return text_; }
  // The converter is constructed from the fields, so they can learn of it only afterwards. Until
  // then SetText stores the text and calls nothing.
  void Bind(converter::Converter* converter, void (converter::Converter::*on_change)()) {
    converter_ = converter;
    on_change_ = on_change;
  }

 private:
  std::string text_;
  converter::Converter* converter_ = nullptr;
  void (converter::Converter::*on_change_)() = nullptr;
};

// No key reaches the converter here, so nothing asks to end.
class NoApplication : public converter::Application {
 public:
  void Terminate() override {}
};

}  // namespace

struct FieldConversion::Fields {
  Fields(Source source, char separator)
      : source(source),
        error_text(source == Source::kMm ? converter::kMmErrorText : converter::kMilErrorText),
        converter(edit_mm, edit_mil, application, separator) {
    edit_mm.Bind(&converter, &converter::Converter::Edit_mmChange);
    edit_mil.Bind(&converter, &converter::Converter::Edit_milChange);
    // Entering the source field makes it the source, as in the window.
    if (source == Source::kMm) {
      converter.Edit_mmEnter();
    } else {
      converter.Edit_milEnter();
    }
  }

  Source source;
  std::string error_text;
  bool held_nul = false;  // the text converted last held a NUL
  MemoryField edit_mm;
  MemoryField edit_mil;
  NoApplication application;
  converter::Converter converter;
};

FieldConversion::FieldConversion(Source source, char separator)
    : fields_(std::make_unique<Fields>(source, separator)) {}

// Defined here because destroying the unique_ptr needs the complete Fields type.
FieldConversion::~FieldConversion() = default;

const std::string& FieldConversion::Convert(std::string_view text) {
  MemoryField& source = fields_->source == Source::kMm ? fields_->edit_mm : fields_->edit_mil;
  const MemoryField& result = fields_->source == Source::kMm ? fields_->edit_mil : fields_->edit_mm;
  // A text equal to the field's changes nothing (the setter rule), and holds
  // no NUL, since the field never takes one: a filter's repeated lines cost
  // one comparison.
  fields_->held_nul = false;
  if (text == source.text()) return result.text();
  fields_->held_nul = std::memchr(text.data(), '\0', text.size()) != nullptr;
  if (fields_->held_nul) return fields_->error_text;
  source.SetText(text);
  return result.text();
}

bool FieldConversion::Failed() const {
  if (fields_->held_nul) return true;
  return fields_->source == Source::kMm ? fields_->edit_mil.text() == converter::kMmErrorText
                                        : fields_->edit_mm.text() == converter::kMilErrorText;
}

const std::string& FieldConversion::ErrorText() const { return fields_->error_text; }

// ---------------------------------------------------------------------------
// The filter converts standard input line by line.

std::size_t CutLongRuns(char* data, std::size_t size) {
  std::size_t kept = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = data[i];
    run = kept > 0 && byte == data[kept - 1] ? run + 1 : 1;
    if (run > kLongestRun && (byte == ' ' || byte == '0')) continue;
    data[kept++] = byte;
  }
  return kept;
}

namespace {

// Results are written in blocks of this size unless the input would block
// first; reads ask for at least this much.
constexpr std::size_t kBlock = 64 * 1024;

// The buffer holds the longest line and one read behind it.
constexpr std::size_t kLargestBuffer = kLongestLine + kBlock;

// The message for a failed read or write, with the system's reason if any.
std::string FailureMessage(std::string_view what, const std::string& reason) {
  std::string message = "mmmil: ";
  message += what;
  if (!reason.empty()) message += ": " + reason;
  message += kLineEnd;
  return message;
}

int WriteFailed(const Output& output, Output& error) {
  error.Write(FailureMessage("standard output cannot be written", output.FailureReason()));
  return kExitTrouble;
}

}  // namespace

int RunFilter(FieldConversion& conversion, Input& input, Output& output, Output& error) {
  std::string pending(2 * kBlock, '\0');  // [begin, end) is read and not yet converted
  std::size_t begin = 0;
  std::size_t end = 0;
  // The line read now is longer than kLongestLine: its bytes are dropped
  // until its end, which gives the error text.
  bool dropping = false;
  std::string results;
  results.reserve(kBlock + 256);
  bool failed = false;
  const auto convert = [&](std::string_view line) {
    results += conversion.Convert(line);
    results += kLineEnd;
    failed = failed || conversion.Failed();
  };
  const auto too_long = [&] {
    results += conversion.ErrorText();
    results += kLineEnd;
    failed = true;
    dropping = false;
  };
  const auto flush = [&] {
    if (results.empty()) return true;
    if (!output.Write(results)) return false;
    results.clear();
    return true;
  };
  for (;;) {
    const char* data = pending.data();
    while (const void* found = std::memchr(data + begin, '\n', end - begin)) {
      const std::size_t newline = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      if (dropping) {
        too_long();
      } else {
        std::size_t line_end = newline;
        if (line_end > begin && data[line_end - 1] == '\r') --line_end;
        convert(std::string_view(data + begin, line_end - begin));
      }
      begin = newline + 1;
      if (results.size() >= kBlock && !flush()) return WriteFailed(output, error);
    }
    // Keep the unfinished line at the front, with room for a full read
    // behind it; a long line makes the buffer grow up to kLargestBuffer, and
    // beyond kLongestLine it is cut or dropped.
    if (dropping || begin == end) {
      begin = end = 0;
    } else if (begin > 0) {
      std::memmove(pending.data(), pending.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (pending.size() - end < kBlock) {
      if (pending.size() < kLargestBuffer) {
        pending.resize(std::min(2 * pending.size(), kLargestBuffer));
      } else {
        end = CutLongRuns(pending.data(), end);
        if (end > kLongestLine) {
          dropping = true;
          end = 0;
        }
      }
    }
    if (!results.empty() && input.WouldBlock() && !flush()) return WriteFailed(output, error);
    const std::ptrdiff_t count = input.Read(pending.data() + end, pending.size() - end);
    if (count < 0) {
      const std::string reason = input.FailureReason();
      if (!flush()) return WriteFailed(output, error);
      error.Write(FailureMessage("standard input cannot be read", reason));
      return kExitTrouble;
    }
    if (count == 0) break;
    end += static_cast<std::size_t>(count);
  }
  if (dropping) {
    too_long();
  } else if (end > begin) {
    convert(std::string_view(pending.data() + begin, end - begin));
  }
  if (!flush()) return WriteFailed(output, error);
  return failed ? kExitErrorText : kExitConverted;
}

// ---------------------------------------------------------------------------

// The help, the manual page and the README give these figures.
static_assert(kLongestLine == 1 << 20 && kLongestRun == 16384);

std::string HelpText() {
  static constexpr std::string_view kLines[] = {
      "Usage: mmmil [WINDOW OPTION]...",
      "  or:  mmmil --mm [TEXT] [--separator=SEP]",
      "  or:  mmmil --mil [TEXT] [--separator=SEP]",
      "Converts lengths between millimetres and mils (1 mil = 0.0254 mm).",
      "Without an option of its own, mmmil opens its window.",
      "",
      "  --mm TEXT        print the mils for TEXT millimetres, as the window shows them",
      "  --mil TEXT       print the millimetres for TEXT mils",
      "  --mm, --mil      alone, or with the next argument \"-\": convert each line of",
      "                   standard input, and print one result a line",
      "  --mm=TEXT        take TEXT as it stands, \"-\" included",
      "  --               end the options; the next argument is TEXT as it stands",
      "  --separator=SEP  read and write numbers with the decimal separator SEP",
      "                   (\".\" or \",\") instead of the locale's decimal symbol",
      "  --help           print this help and exit",
      "  --version        print the version and exit",
      "",
      "The argument after --mm or --mil is its TEXT unless it begins with \"--\";",
      "after \"--\" (\"mmmil --mm -- -5\"), or attached (\"--mm=TEXT\"), any TEXT is",
      "taken as it stands. TEXT is read as the window reads a pasted text: under a",
      "decimal comma, \"1.5\" is not a number.",
      "Results have two decimals, as in the window (\"196.85\"); a result of more",
      "than 18 digits takes the general form, as \"3.93700787401575E18\". A text",
      "that is not a number gives \"mm hiba!\" (--mm) or \"mil hiba!\" (--mil), and",
      "so does a line that holds a NUL byte or is longer than 1 MiB even with its",
      "runs of blanks or zeros cut to 16384 (a cut that changes no result).",
      "",
      "Exit status: 0 when every text converted, 1 when at least one gave its",
      "error text, 2 for a usage error or when input or output failed.",
#ifndef _WIN32
      "Exit status 3: there is no display to open the window on.",
      "",
      "WINDOW OPTIONS are Qt's own: -platform NAME, -display DISPLAY, -style STYLE",
      "and the others that mmmil(1) lists.",
#endif
  };
  std::string text;
  for (const std::string_view line : kLines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

std::string VersionText() {
  // MMMIL_VERSION must be a string literal, as it is joined to the text at compile time.
  std::string text = "mmmil " MMMIL_VERSION;
  text += kLineEnd;
  return text;
}

int Run(const Request& request, Input& input, Output& output, Output& error) {
  const auto written = [&](bool ok, int status) {
    return ok ? status : WriteFailed(output, error);
  };
  switch (request.action) {
    case Request::Action::kHelp:
      return written(output.Write(HelpText()), kExitConverted);
    case Request::Action::kVersion:
      return written(output.Write(VersionText()), kExitConverted);
    case Request::Action::kConvertText: {
      FieldConversion conversion(request.source, SeparatorFor(request));
      std::string line = conversion.Convert(request.text);
      line += kLineEnd;
      return written(output.Write(line), conversion.Failed() ? kExitErrorText : kExitConverted);
    }
    case Request::Action::kFilter: {
      FieldConversion conversion(request.source, SeparatorFor(request));
      return RunFilter(conversion, input, output, error);
    }
    case Request::Action::kUsageError:
      error.Write("mmmil: " + request.error + "; see 'mmmil --help'" + std::string(kLineEnd));
      return kExitTrouble;
    case Request::Action::kWindow:
      break;
  }
  error.Write("mmmil: the window is not started from here" + std::string(kLineEnd));
  return kExitTrouble;
}

}  // namespace command_line
