// The command line of mmmil answers some options itself (help, version,
// conversions of one text or of standard input) and leaves the others to the
// window.
//
// A conversion goes through converter::Converter, the very handlers of the
// window, on two fields held in memory: the text is put into the source
// field as a paste would put it, and the result is the other field's text.
// So the command line prints exactly what the window would show, error texts
// included. Nothing here touches a display, a window toolkit or a settings
// file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

// Every line written ends with the platform's line end.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// Source names the field that holds the text to convert.
enum class Source { kMm, kMil };

// A Request says what the arguments ask for.
struct Request {
  enum class Action {
    kWindow,       // no option of ours: open the window with window_arguments
    kHelp,         // --help
    kVersion,      // --version
    kConvertText,  // --mm TEXT or --mil TEXT
    kFilter,       // --mm or --mil alone, or with the next argument "-": standard input
    kUsageError,   // error holds the one-line message
  };
  Action action = Action::kWindow;
  Source source = Source::kMm;
  std::string text;
  // --separator gives it; without it the user's decimal symbol decides.
  std::optional<char> separator;
  // These are the window toolkit's options to hand on, in their order: on
  // Linux those of Qt's documented options that choose the platform, display, style and
  // session, with their values; on Windows there are none.
  std::vector<std::string> window_arguments;
  std::string error;
};

// Reads the arguments after the program's name. Options are read in order:
// --help and --version answer at once, as GNU programs do, so a usage error
// after them is not looked at. The argument after --mm or --mil is its TEXT
// unless it begins with "--" (a negative number begins with one "-"); "-"
// there means standard input. "--mm=TEXT" takes TEXT as it stands, "-"
// included. "--" ends the options: the one argument after it is the TEXT of
// an --mm or --mil given before it without one, as it stands. An argument
// that is neither ours nor the toolkit's is a usage error, and so is any
// window option beside a conversion: nothing unknown ever opens the window.
Request ParseArguments(std::span<const std::string_view> arguments);

// Returns bytes between apostrophes for a message, each byte outside
// printable ASCII, the backslash and the apostrophe written as a backslash
// and three octal digits ("\033"), so that nothing from outside can steer
// the terminal that shows the message.
std::string Quoted(std::string_view bytes);

// Returns the decimal separator of a conversion: --separator, else the
// user's decimal symbol by the window's rule (number_text::DecimalSeparatorOf).
char SeparatorFor(const Request& request);

// A FieldConversion makes one of the window's fields the source, with the
// window's converter behind it. It holds no number between calls: each text
// is converted afresh.
class FieldConversion {
 public:
  FieldConversion(Source source, char separator);
  ~FieldConversion();
  FieldConversion(const FieldConversion&) = delete;
  FieldConversion& operator=(const FieldConversion&) = delete;

  // Puts text into the source field and returns the other field's text
  // then: the rendered result, or the source's error text ("mm hiba!",
  // "mil hiba!"). A text holding a NUL gives the error text and leaves the
  // fields as they are: the window's field ends its text at a NUL, which no
  // field can hold, while a line or an argument that holds one is no number.
  // Valid until the next call.
  const std::string& Convert(std::string_view text);
  // Tells whether the text returned last is the error text.
  bool Failed() const;
  // The source's error text.
  const std::string& ErrorText() const;

 private:
  struct Fields;
  std::unique_ptr<Fields> fields_;
};

// Input is standard input as the filter reads it.
class Input {
 public:
  virtual ~Input() = default;
  // Reads up to size bytes into buffer and returns the number read, 0 at the
  // end of the input, -1 when it cannot be read. Blocks until some input is there.
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
  // Tells whether Read would wait for input now (a pipe or terminal with
  // nothing in it yet); never for a file.
  virtual bool WouldBlock() = 0;
  // The system's words for why the last Read failed ("Is a directory"), or
  // nothing when it gives none.
  virtual std::string FailureReason() const { return std::string(); }
};

// Output is standard output or standard error.
class Output {
 public:
  virtual ~Output() = default;
  // Writes all of the bytes; false when they cannot be written.
  virtual bool Write(std::string_view bytes) = 0;
  // The system's words for why the last Write failed ("No space left on
  // device"), or nothing when it gives none.
  virtual std::string FailureReason() const { return std::string(); }
};

// A run ends with one of these exit statuses.
inline constexpr int kExitConverted = 0;  // every text converted
inline constexpr int kExitErrorText = 1;  // at least one text gave its error text
inline constexpr int kExitTrouble = 2;    // a usage error, or input or output failed
inline constexpr int kExitNoDisplay = 3;  // the window has no display to open on

// The filter holds a line of up to this many bytes, 1 MiB, after cutting
// every run of more than kLongestRun blanks, or of more than kLongestRun
// zeros, to kLongestRun of them. Such a cut changes no result (ReadNumber):
// blanks stand only at the two ends of a number, in any count, and a run of
// zeros either changes nothing (leading zeros of the digits or of the
// exponent), or makes the text no number either way (more than 4932 digits
// after the first non-zero digit overflow; an exponent from 5000 on is
// rejected; or it stands where no digit may), or lies after the separator
// before the first non-zero digit and makes the scale -5120 or less either
// way (16384 > 4999 + 5120), which gives zero. A number cut so is far shorter
// than 1 MiB, so a longer line is no number: it gives the error text, and its
// bytes are dropped as they come.
inline constexpr std::size_t kLongestLine = std::size_t{1} << 20;
inline constexpr std::size_t kLongestRun = 16384;

// Cuts every run of more than kLongestRun blanks, or of more than kLongestRun
// zeros, in [data, data + size) to kLongestRun, in place, and returns the
// size left.
std::size_t CutLongRuns(char* data, std::size_t size);

// Converts every line of input into one line of output, in order. A line
// ends at "\n"; a "\r" just before it is not part of the text, and a last
// line without "\n" is converted too. Results are written out whenever the
// input would block, so that each result appears as soon as its line is
// complete, and otherwise in large blocks. Memory stays within a few times
// kLongestLine whatever the input. Returns the exit status; a read or write
// failure is reported on error with the system's reason.
int RunFilter(FieldConversion& conversion, Input& input, Output& output, Output& error);

// Answers every request but kWindow: prints on output and error and returns
// the exit status.
int Run(const Request& request, Input& input, Output& output, Output& error);

// These give the text of --help and of --version, with kLineEnd line ends.
std::string HelpText();
std::string VersionText();

}  // namespace command_line
