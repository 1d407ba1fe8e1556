// Tests the command line in-process: the reading of the arguments, and the
// filter's lines, streaming and failures on scripted input and output.
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace command_line {
namespace {

using Action = Request::Action;

// Takes a vector so that a test can write its arguments as a braced list. The views stay valid
// during the call because the tables and tests fill them from string literals.
Request Parse(std::vector<std::string_view> arguments) { return ParseArguments(arguments); }

// Each row is parsed by itself and compared field by field. Order matters in some rows: --help
// ends the reading before --bogus is looked at, while after -- both --help and - lose their
// special meaning and become texts.
TEST(ParseArguments, ReadsTheOptions) {
  struct Row {
    const char* reason;
    std::vector<std::string_view> arguments;
    Action action;
    Source source;
    std::string text;
    char separator;  // 0: none given
  };
  const Row rows[] = {
      {"no argument opens the window", {}, Action::kWindow, Source::kMm, "", 0},
      {"help", {"--help"}, Action::kHelp, Source::kMm, "", 0},
      {"version", {"--version"}, Action::kVersion, Source::kMm, "", 0},
      {"help answers before a later error",
       {"--help", "--bogus"},
       Action::kHelp,
       Source::kMm,
       "",
       0},
      {"a text", {"--mm", "5"}, Action::kConvertText, Source::kMm, "5", 0},
      {"a negative text is a text, not an option",
       {"--mil", "-5"},
       Action::kConvertText,
       Source::kMil,
       "-5",
       0},
      {"a text attached with =", {"--mm=1,5"}, Action::kConvertText, Source::kMm, "1,5", 0},
      {"an empty text is converted", {"--mm", ""}, Action::kConvertText, Source::kMm, "", 0},
      {"no text reads standard input", {"--mil"}, Action::kFilter, Source::kMil, "", 0},
      {"- reads standard input", {"--mm", "-"}, Action::kFilter, Source::kMm, "-", 0},
      {"an option after --mm is no text",
       {"--mm", "--separator=,"},
       Action::kFilter,
       Source::kMm,
       "",
       ','},
      {"separator before",
       {"--separator=.", "--mil", "1"},
       Action::kConvertText,
       Source::kMil,
       "1",
       '.'},
      {"separator as the next argument",
       {"--mm", "1,5", "--separator", ","},
       Action::kConvertText,
       Source::kMm,
       "1,5",
       ','},
      {"help after a conversion", {"--mm", "5", "--help"}, Action::kHelp, Source::kMm, "5", 0},
      {"-- ends the options: a text that begins with -",
       {"--mm", "--", "-5"},
       Action::kConvertText,
       Source::kMm,
       "-5",
       0},
      {"after --, --help is a text", {"--mil", "--", "--help"}, Action::kConvertText,
       Source::kMil, "--help", 0},
      {"after --, - is a text", {"--mm", "--", "-"}, Action::kConvertText, Source::kMm, "-", 0},
      {"options before --", {"--mm", "--separator=,", "--", "--5"}, Action::kConvertText,
       Source::kMm, "--5", ','},
      {"-- with nothing after it reads standard input", {"--mm", "--"}, Action::kFilter,
       Source::kMm, "", 0},
      {"--mm=- is the text -", {"--mm=-"}, Action::kConvertText, Source::kMm, "-", 0},
      {"--mm= is the empty text", {"--mil="}, Action::kConvertText, Source::kMil, "", 0},
      {"-- alone opens the window", {"--"}, Action::kWindow, Source::kMm, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const Request request = Parse(row.arguments);
    EXPECT_EQ(request.action, row.action) << request.error;
    // Source, text and separator are compared for conversions alone. In the window, help and
    // version rows those columns only fill the aggregate, so the "5" in the row "help after a
    // conversion" is not checked.
    if (row.action == Action::kConvertText || row.action == Action::kFilter) {
      EXPECT_EQ(request.source, row.source);
      EXPECT_EQ(request.text, row.text);
      // An absent separator becomes 0 and so matches the rows that give none. This keeps "none
      // given" apart from an explicit '.', which a default of '.' would hide.
      EXPECT_EQ(request.separator.value_or(0), row.separator);
    }
    // No row here holds a window option, so nothing may be left for Qt, not even the -- that ends
    // the options.
    EXPECT_TRUE(request.window_arguments.empty());
  }
}

// Compares whole messages, so a change of wording in the parser needs a change here. The first
// error in reading order is the one reported: --bogus before --help is an error, though --help
// before --bogus answers with the help.
TEST(ParseArguments, NamesEachUsageError) {
  struct Row {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  // Bytes that could disturb a terminal or the quoting appear in the message as a backslash and
  // three octal digits: ESC, 0x1b, becomes \033, a tab \011, the backslash itself \134, the quote
  // \047, and the two bytes 0xC3 0xA9 become \303\251. The sequence [31m after the ESC is
  // printable and stays as it is.
  const Row rows[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-h"}, "unknown option '-h'"},
      {{"5"}, "unexpected argument '5'"},
      {{"--mm", "1", "2"}, "unexpected argument '2'"},
      {{"--mm", "1", "--mil", "2"}, "--mm and --mil exclude each other"},
      {{"--mil", "--mm"}, "--mm and --mil exclude each other"},
      {{"--mm", "1", "--mm", "2"}, "--mm is given more than once"},
      {{"--mm", "1", "--separator"}, "option '--separator' needs a value"},
      {{"--mm", "1", "--separator=;"}, "the separator must be '.' or ',', not ';'"},
      {{"--mm", "1", "--separator="}, "the separator must be '.' or ',', not ''"},
      {{"--separator=,"}, "--separator goes only with --mm or --mil"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"--mm", "1", "--", "2"}, "unexpected argument '2'"},
      {{"--mm", "--", "1", "2"}, "unexpected argument '2'"},
      {{"--", "--mm", "1"}, "unexpected argument '--mm'"},
      {{"--mm", "-", "--", "1"}, "unexpected argument '1'"},
      {{"--bogus\x1b[31mX"}, "unknown option '--bogus\\033[31mX'"},
      {{"--mm", "1", "--separator=\t\\'\x7f\xc3\xa9"},
       "the separator must be '.' or ',', not '\\011\\134\\047\\177\\303\\251'"},
#ifndef _WIN32
      {{"-display"}, "option '-display' needs a value"},
      {{"--mm", "5", "-platform", "offscreen"},
       "the window option '-platform' does not go with --mm"},
#else
      {{"-platform", "offscreen"}, "unknown option '-platform'"},
#endif
  };
  for (const Row& row : rows) {
    const Request request = Parse(row.arguments);
    // The rows have no reason column, so the expected message names the row when the action is
    // wrong.
    EXPECT_EQ(request.action, Action::kUsageError) << row.error;
    EXPECT_EQ(request.error, row.error);
  }
}

#ifndef _WIN32
// The options that choose the platform, display and style reach Qt in their
// order; those that would change the window's fixed title, place, direction
// or looks are taken, values included, and left out.
TEST(ParseArguments, HandsQtItsPlatformOptionsInOrder) {
  // Of these thirteen arguments six are dropped: -reverse, -qwindowtitle with Wrong,
  // -qwindowgeometry with its value, and -stylesheet=a.qss. A value left behind by its option,
  // such as Wrong, would be read as an unexpected argument and turn the request into a usage
  // error.
  const Request request = Parse({"-platform", "offscreen", "-reverse", "-qwindowtitle", "Wrong",
                                 "-style=fusion", "-qwindowgeometry", "100x100+0+0", "-display",
                                 ":3", "-stylesheet=a.qss", "-style", "Windows"});
  EXPECT_EQ(request.action, Action::kWindow) << request.error;
  // Both spellings of an option's value are kept as given, attached with = or as the next
  // argument, and the two -style options keep their order.
  EXPECT_EQ(request.window_arguments,
            (std::vector<std::string>{"-platform", "offscreen", "-style=fusion", "-display", ":3",
                                      "-style", "Windows"}));
}
#endif

// Hands out the input in the given pieces; after each piece but the last,
// WouldBlock says true once, as a pipe does whose writer has not written
// more yet. Records what had been written when each read began.
class ScriptedInput : public Input {
 public:
  // Keeps a reference to written, not a copy, so that each read sees the output as it stands then.
  // The output must therefore be declared before the input and outlive it, as in the tests below.
  ScriptedInput(std::vector<std::string> pieces, const std::string& written)
      : pieces_(std::move(pieces)), written_(written) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    // Recorded before the check for the end, so the read that finds no more input counts too:
    // three pieces that each fit the buffer leave four entries.
    written_at_read.push_back(written_);
    if (next_ == pieces_.size()) return 0;
    // One read never joins two pieces, even when the buffer has room for both. A piece larger than
    // the buffer is handed out over several reads, its front erased each time, and next_ moves on
    // once it is used up. An empty piece returns 0, which the reader takes for the end of the
    // input.
    std::string& piece = pieces_[next_];
    const std::size_t count = std::min(size, piece.size());
    piece.copy(buffer, count);
    piece.erase(0, count);
    if (piece.empty()) ++next_;
    return static_cast<std::ptrdiff_t>(count);
  }
  bool WouldBlock() override { return next_ > 0 && next_ < pieces_.size() + 1; }
  std::vector<std::string> written_at_read;

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  const std::string& written_;
};

class StringOutput : public Output {
 public:
  // A failing write leaves text as it was, so a test can tell refused output from written output.
  bool Write(std::string_view bytes) override {
    if (fail) return false;
    text.append(bytes);
    return true;
  }
  std::string FailureReason() const override { return reason; }
  std::string text;
  bool fail = false;
  std::string reason;
};

// Ends each line with kLineEnd, the constant the program's output is compared by, so the expected
// texts hold whatever line end it stands for.
std::string Lines(std::vector<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(kLineEnd);
  return text;
}

// Feeds each input as a single piece and checks text and status together. One line that fails
// makes the status kExitErrorText, even when the lines after it convert.
TEST(RunFilter, ConvertsEveryLine) {
  struct Row {
    const char* reason;
    std::string input;
    Source source;
    char separator;
    std::string output;
    int status;
  };
  // Inputs with a NUL need an explicit length, or the string would end at the NUL, and their
  // literals are split where a digit follows \0, since "\03" would be one octal escape. In the
  // UTF-16 row the bytes are 1 NUL 2 NUL \n NUL: the newline byte ends the first line and the NUL
  // after it forms a second, so two error texts come out. Of "5\r\r\n" only the \r next to the \n
  // is removed, which leaves "5\r", no number.
  const Row rows[] = {
      {"lines in order", "5\n1\n1e20\n", Source::kMm, '.',
       Lines({"196.85", "39.37", "3.93700787401575E21"}), kExitConverted},
      {"mils", "1\n100\n", Source::kMil, '.', Lines({".03", "2.54"}), kExitConverted},
      {"\\r before \\n is not part of the text", "5\r\n1\r\n", Source::kMm, '.',
       Lines({"196.85", "39.37"}), kExitConverted},
      {"a \\r elsewhere is", "5\r\r\n", Source::kMm, '.', Lines({"mm hiba!"}), kExitErrorText},
      {"a last line without \\n", "5\n1", Source::kMm, '.', Lines({"196.85", "39.37"}),
       kExitConverted},
      {"an empty line gives the error text, and the rest still converts", "5\n\n1\n", Source::kMm,
       '.', Lines({"196.85", "mm hiba!", "39.37"}), kExitErrorText},
      {"the same text twice gives the same result twice", "5\n5\n", Source::kMm, '.',
       Lines({"196.85", "196.85"}), kExitConverted},
      {"a comma separator reads and writes commas", "1,5\n1.5\n", Source::kMm, ',',
       Lines({"59,06", "mm hiba!"}), kExitErrorText},
      {"a mil error", "x\n", Source::kMil, '.', Lines({"mil hiba!"}), kExitErrorText},
      {"no input, no output", "", Source::kMm, '.', "", kExitConverted},
      {"one empty line", "\n", Source::kMm, '.', Lines({"mm hiba!"}), kExitErrorText},
      {"a NUL makes a line no number, whatever stands before it",
       std::string("5\0" "3\n5\n\0\n", 7), Source::kMm, '.',
       Lines({"mm hiba!", "196.85", "mm hiba!"}), kExitErrorText},
      {"a NUL in a mil line", std::string("1\0\r\n", 4), Source::kMil, '.',
       Lines({"mil hiba!"}), kExitErrorText},
      {"UTF-16 text: each line holds NULs", std::string("1\0" "2\0\n\0", 6), Source::kMm,
       '.', Lines({"mm hiba!", "mm hiba!"}), kExitErrorText},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    StringOutput output, error;
    ScriptedInput input({row.input}, output.text);
    FieldConversion conversion(row.source, row.separator);
    EXPECT_EQ(RunFilter(conversion, input, output, error), row.status);
    EXPECT_EQ(output.text, row.output);
    // A text that is no number is an ordinary result: its error text goes to the output in the
    // line's place, and the error stream stays empty.
    EXPECT_EQ(error.text, "");
  }
}

// A program that writes a line and waits for its answer would hang if results were held back until
// more input came.
TEST(RunFilter, WritesEachResultBeforeWaitingForMoreInput) {
  StringOutput output, error;
  ScriptedInput input({"5\n", "1\n", "100"}, output.text);
  FieldConversion conversion(Source::kMm, '.');
  EXPECT_EQ(RunFilter(conversion, input, output, error), kExitConverted);
  // The first read sees no output, the second the result of 5, the third those of 5 and 1. The
  // fourth sees nothing new, because "100" has no newline: it could still grow until that read
  // reports the end, and only then is it converted.
  EXPECT_EQ(input.written_at_read,
            (std::vector<std::string>{"", Lines({"196.85"}), Lines({"196.85", "39.37"}),
                                      Lines({"196.85", "39.37"})}));
  EXPECT_EQ(output.text, Lines({"196.85", "39.37", "3937.01"}));
}

TEST(RunFilter, TakesALineLongerThanItsBufferInPieces) {
  // One megabyte of blanks before a number, then a megabyte of digits: both
  // are numbers the window reads, and a line of either crosses many reads.
  const std::string blanks(1 << 20, ' ');
  // The second line, a point, 1048576 zeros and a 1, is far below a hundredth of a mil and gives
  // ".00". The third is as long but ends in x, so its last byte decides that it is an error.
  const std::string zeros(1 << 20, '0');
  std::vector<std::string> pieces;
  const std::string text = blanks + "5\n" + "." + zeros + "1\n" + zeros + "x";
  for (std::size_t at = 0; at < text.size(); at += 100000)
    pieces.push_back(text.substr(at, 100000));
  StringOutput output, error;
  ScriptedInput input(pieces, output.text);
  FieldConversion conversion(Source::kMm, '.');
  EXPECT_EQ(RunFilter(conversion, input, output, error), kExitErrorText);
  EXPECT_EQ(output.text, Lines({"196.85", ".00", "mm hiba!"}));
}

// The cut of long runs changes no result: each text reads as its cut form
// does, through the window's converter, in both directions. The runs are
// just long enough to be cut, where a shorter cut would change a result.
TEST(CutLongRuns, ChangesNoResult) {
  // One more than kLongestRun is the shortest run that gets cut, and by a single byte. In the
  // first row both runs shrink to kLongestRun, and with "-5" that makes 2 * kLongestRun + 2.
  const std::string blanks(kLongestRun + 1, ' ');
  const std::string zeros(kLongestRun + 1, '0');
  struct Row {
    const char* reason;
    std::string text;
    std::size_t cut_size;
  };
  const Row rows[] = {
      {"blanks at both ends", blanks + "-5" + blanks, 2 * kLongestRun + 2},
      {"leading zeros", zeros + "25.4", kLongestRun + 4},
      {"zeros after the separator: a cut to fewer than 10120 gives 10^-k * 10^4999, not zero",
       "." + zeros + "1E4999", kLongestRun + 7},
      {"leading zeros of the exponent", "1E-" + zeros + "3", kLongestRun + 4},
      {"zeros after a non-zero digit overflow", "1" + zeros, kLongestRun + 1},
      {"zeros of the exponent after a non-zero digit", "1E1" + zeros, kLongestRun + 3},
      {"a run of exactly kLongestRun stays", std::string(kLongestRun, '0') + "1",
       kLongestRun + 1},
      {"runs of other bytes stay", std::string(kLongestRun + 1, '1'), kLongestRun + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // CutLongRuns works in place and returns the new length, so it gets a copy: row.text must stay
    // whole for the comparison, and resize drops the bytes left over behind the cut.
    std::string cut = row.text;
    cut.resize(CutLongRuns(cut.data(), cut.size()));
    EXPECT_EQ(cut.size(), row.cut_size);
    for (const Source source : {Source::kMm, Source::kMil}) {
      // Each text gets a conversion of its own, so neither result can depend on what was converted
      // before. Where the text is out of range, both must give the same error text.
      FieldConversion whole(source, '.');
      FieldConversion of_cut(source, '.');
      EXPECT_EQ(of_cut.Convert(cut), whole.Convert(row.text));
    }
  }
}

// Lines longer than the filter holds: each gives what the window's reading
// of the whole text gives (the converter on the text in memory), and the
// line after it converts as usual. Runs of blanks and zeros longer than
// kLongestRun are cut as they come; a line longer than kLongestLine after
// that is dropped.
TEST(RunFilter, ReadsALongLineAsTheWindowReadsItsWholeText) {
  // At twice kLongestLine a run cannot fit in what the filter holds, so these rows pass only if
  // runs are shortened while the line is still coming in.
  const std::size_t long_run = 2 * kLongestLine;
  const std::string blanks(long_run, ' ');
  const std::string zeros(long_run, '0');
  // Sevens are neither blanks nor zeros, so this run is not shortened. One byte past kLongestLine,
  // it takes the path on which the line is dropped.
  const std::string digits(kLongestLine + 1, '7');
  struct Row {
    const char* reason;
    std::string line;
    Source source;
  };
  const Row rows[] = {
      {"blanks before and after a number", blanks + "5" + blanks, Source::kMm},
      {"leading zeros after a sign", "-" + zeros + "25.4", Source::kMm},
      {"zeros after the separator: the scale makes it zero", "." + zeros + "1", Source::kMm},
      {"zeros after the separator that no exponent brings back (a cut to fewer than 10120 "
       "would)",
       "-." + zeros + "1E4999", Source::kMil},
      {"leading zeros of the exponent", "1E" + zeros + "3", Source::kMil},
      {"trailing zeros of the digits overflow", "1" + zeros, Source::kMm},
      {"zeros after a non-zero decimal overflow", "0.1" + zeros, Source::kMil},
      {"an exponent of 5000 or more", "1E5" + zeros, Source::kMm},
      {"a blank inside a long line", blanks + "1 " + blanks + "2", Source::kMm},
      {"digits past kLongestLine", digits, Source::kMm},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    FieldConversion window(row.source, '.');
    const std::string expected = window.Convert(row.line);
    // Belongs to the Convert call just above. It decides the expected status, since the line "5"
    // added below converts in both directions.
    const bool expected_failed = window.Failed();
    std::vector<std::string> pieces;
    // The short line after the long one shows that no rest of the long line, nor its failure,
    // carries over into the next.
    const std::string text = row.line + "\n5\n";
    // Cutting the text every 100000 bytes makes runs continue from one read to the next, so their
    // length has to be remembered across reads.
    for (std::size_t at = 0; at < text.size(); at += 100000)
      pieces.push_back(text.substr(at, 100000));
    StringOutput output, error;
    ScriptedInput input(pieces, output.text);
    FieldConversion conversion(row.source, '.');
    EXPECT_EQ(RunFilter(conversion, input, output, error),
              expected_failed ? kExitErrorText : kExitConverted);
    FieldConversion five(row.source, '.');
    EXPECT_EQ(output.text, Lines({expected, five.Convert("5")}));
    EXPECT_EQ(error.text, "");
  }
}

// Exactly two results must come out. Taking the rest of the dropped line for a new one would add
// another, and an end without a newline must still give the error text.
TEST(RunFilter, DropsALineLongerThanItHoldsToItsEnd) {
  // No newline after the long line: its end is the end of the input.
  std::string text = "5\n" + std::string(3 * kLongestLine, '9');
  StringOutput output, error;
  ScriptedInput input({text}, output.text);
  FieldConversion conversion(Source::kMm, '.');
  EXPECT_EQ(RunFilter(conversion, input, output, error), kExitErrorText);
  EXPECT_EQ(output.text, Lines({"196.85", "mm hiba!"}));
}

// The colon and the reason are left out together when the output gives no reason, so the message
// does not end in a bare ": ".
TEST(RunFilter, ReportsFailuresWithTheSystemsReason) {
  struct Row {
    const char* reason;
    std::string output_reason;
    std::string message;
  };
  const Row rows[] = {
      {"a reason", "No space left on device",
       "mmmil: standard output cannot be written: No space left on device"},
      {"none given", "", "mmmil: standard output cannot be written"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    StringOutput output, error;
    output.fail = true;
    output.reason = row.output_reason;
    ScriptedInput input({"5\n"}, output.text);
    FieldConversion conversion(Source::kMm, '.');
    // The text "5" itself converts, but a result that cannot be written outranks that: the status
    // is kExitTrouble.
    EXPECT_EQ(RunFilter(conversion, input, output, error), kExitTrouble);
    EXPECT_EQ(error.text, row.message + std::string(kLineEnd));
  }
}

// Input that cannot be read, after some lines.
class FailingInput : public Input {
 public:
  // The first call gives one complete line and the start of another, and each later call fails
  // with -1, which differs from the 0 of a normal end.
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    if (given_) return -1;
    given_ = true;
    const std::string_view lines = "5\n1";
    lines.copy(buffer, std::min(size, lines.size()));
    return static_cast<std::ptrdiff_t>(std::min(size, lines.size()));
  }
  // Input that never claims it would block gives the filter no cue to write early, so the result
  // of "5" has to come out although the next read fails.
  bool WouldBlock() override { return false; }
  std::string FailureReason() const override { return "Input/output error"; }

 private:
  bool given_ = false;
};

TEST(RunFilter, ReportsAnInputThatCannotBeReadAfterTheLinesBeforeIt) {
  StringOutput output, error;
  FailingInput input;
  FieldConversion conversion(Source::kMm, '.');
  EXPECT_EQ(RunFilter(conversion, input, output, error), kExitTrouble);
  // The "1" had no newline when the read failed, so it may be only part of a line and gets no
  // result. At a normal end of input the same "1" would convert to 39.37.
  EXPECT_EQ(output.text, Lines({"196.85"}));
  EXPECT_EQ(error.text,
            "mmmil: standard input cannot be read: Input/output error" + std::string(kLineEnd));
}

TEST(Run, AnswersHelpVersionAndUsageErrors) {
  StringOutput output, error;
  ScriptedInput input({}, output.text);
  // Qualified because a test body is a member of a class derived from testing::Test, whose own Run
  // would be found first.
  EXPECT_EQ(command_line::Run(Parse({"--version"}), input, output, error), kExitConverted);
  EXPECT_EQ(output.text, std::string("mmmil " MMMIL_VERSION) + std::string(kLineEnd));
  // Both calls share the output, so the version line must go before the check that a usage error
  // writes nothing there.
  output.text.clear();
  EXPECT_EQ(command_line::Run(Parse({"--mm", "5", "--mil"}), input, output, error), kExitTrouble);
  EXPECT_EQ(output.text, "");
  // Run puts the program's name before the parser's message and the pointer to --help after it;
  // Request::error holds the bare message, as NamesEachUsageError checks.
  EXPECT_EQ(error.text,
            "mmmil: --mm and --mil exclude each other; see 'mmmil --help'" + std::string(kLineEnd));
}

TEST(Run, GivesTheErrorTextForATextHoldingANul) {
  // The NUL is put in after parsing, since the arguments of a real command line end at their first
  // NUL. The length 3 keeps all of 5, NUL and 3, and the text must fail as a whole instead of
  // being read as the 5 before the NUL.
  Request request = Parse({"--mm", "5"});
  request.text = std::string("5\0" "3", 3);
  StringOutput output, error;
  ScriptedInput input({}, output.text);
  EXPECT_EQ(command_line::Run(request, input, output, error), kExitErrorText);
  EXPECT_EQ(output.text, Lines({"mm hiba!"}));
  EXPECT_EQ(error.text, "");
}

}  // namespace
}  // namespace command_line
