// Puts seeded random texts through the program's filter and through the
// window's converter in this process, one fresh form per text: the two must
// give the same text for every line, so that the command line can never
// drift from the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "converter/converter.h"

namespace {

class MemoryField : public converter::Field {
 public:
  std::function<void()> on_change;
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    if (text == text_) return;
    text_ = std::string(text);
    if (on_change) on_change();
  }

 private:
  std::string text_;
};

class NoApplication : public converter::Application {
 public:
  void Terminate() override {}
};

// What the other field shows once text is pasted into the field entered
// last, in a window freshly started.
std::string WindowResult(const std::string& text, bool from_mm, char separator) {
  MemoryField mm, mil;
  NoApplication application;
  converter::Converter form(mm, mil, application, separator);
  mm.on_change = [&] { form.Edit_mmChange(); };
  mil.on_change = [&] { form.Edit_milChange(); };
  form.FormCreate();
  if (from_mm) {
    form.Edit_mmEnter();
    mm.SetText(text);
    return mil.Text();
  }
  form.Edit_milEnter();
  mil.SetText(text);
  return mm.Text();
}

// Texts like the ones typed and pasted: numbers of every shape, both
// separators, exponents, blanks, signs, stray letters, long digit runs.
std::string RandomText(std::mt19937_64& random) {
  static const std::string kPieces[] = {
      "0", "1", "2", "5", "7", "9",  "12345", "25.4", "0.0254", ".",      ",",
      "e", "E", "-", "+", " ", "e5", "e-3",   "E+20", "x",      "1e4931", "99999999999999999999",
      "00"};
  std::uniform_int_distribution<int> count(0, 6);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string text;
  for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
  return text;
}

TEST(ProgramAndWindow, GiveTheSameTextForEveryLine) {
  std::mt19937_64 random(20261215);
  const std::filesystem::path dir = testing::TempDir();
  const std::filesystem::path input = dir / "mmmil_random_texts.txt";
  const std::filesystem::path output = dir / "mmmil_random_results.txt";
  for (const char separator : {'.', ','}) {
    for (const bool from_mm : {true, false}) {
      SCOPED_TRACE(std::string("separator ") + separator + (from_mm ? ", --mm" : ", --mil"));
      std::vector<std::string> texts;
      for (int i = 0; i < 2000; ++i) texts.push_back(RandomText(random));
      {
        std::ofstream file(input, std::ios::binary);
        for (const std::string& text : texts) file << text << '\n';
      }
      const std::string command = std::string("'") + MMMIL_PROGRAM + "'" +
                                  (from_mm ? " --mm" : " --mil") + " --separator=" + separator +
                                  " <'" + input.string() + "' >'" + output.string() + "'";
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status)) << command;
      std::ifstream results(output, std::ios::binary);
      std::string line;
      bool any_error = false;
      int compared = 0;
      for (const std::string& text : texts) {
        ASSERT_TRUE(std::getline(results, line)) << "no result for line " << compared + 1;
        const std::string expected = WindowResult(text, from_mm, separator);
        EXPECT_EQ(line, expected) << "text '" << text << "'";
        any_error =
            any_error || expected == (from_mm ? converter::kMmErrorText : converter::kMilErrorText);
        ++compared;
      }
      EXPECT_FALSE(std::getline(results, line)) << "a line more than the texts: " << line;
      EXPECT_EQ(WEXITSTATUS(status), any_error ? 1 : 0);
    }
  }
  std::filesystem::remove(input);
  std::filesystem::remove(output);
}

}  // namespace
