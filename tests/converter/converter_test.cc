#include "converter/converter.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "extended_matchers.h"
#include "number_text/number_text.h"

namespace converter {
namespace {

// An in-memory field with the window's setter rule; it logs every change
// event with the depth of nesting at which it ran.
class MemoryField : public Field {
 public:
  MemoryField(std::string name, std::vector<std::string>& log, int& depth)
      : name_(std::move(name)), log_(log), depth_(depth) {}

  std::function<void()> on_change;

  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    if (text == text_) return;
    text_ = std::string(text);
    Changed();
  }
  // What the user does to the text: the field changes, then its event runs.
  void UserEdit(std::string text) {
    text_ = std::move(text);
    Changed();
  }

 private:
  void Changed() {
    log_.push_back(std::string(static_cast<std::size_t>(depth_), '>') + name_ + " change");
    ++depth_;
    if (on_change) on_change();
    --depth_;
  }

  std::string name_;
  std::string text_;
  std::vector<std::string>& log_;
  int& depth_;
};

class CountingApplication : public Application {
 public:
  void Terminate() override { ++terminate_requests; }
  int terminate_requests = 0;
};

// Two fields, the converter bound to their change events, as the form has them.
class ConverterTest : public testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    mm.on_change = [this] { converter.Edit_mmChange(); };
    mil.on_change = [this] { converter.Edit_milChange(); };
  }

  // Texts below use "." for the decimal separator.
  std::string S(std::string text) const {
    for (char& c : text) {
      if (c == '.') c = GetParam();
    }
    return text;
  }

  void Start() {
    converter.FormCreate();
    converter.Edit_mmEnter();  // the window's first activation
    log.clear();
  }

  std::vector<std::string> log;
  int depth = 0;
  MemoryField mm{"mm", log, depth};
  MemoryField mil{"mil", log, depth};
  CountingApplication application;
  Converter converter{mm, mil, application, GetParam()};
};

TEST_P(ConverterTest, StartUpChain) {
  converter.FormCreate();
  EXPECT_EQ(mm.Text(), S("2.54"));
  EXPECT_EQ(mil.Text(), S("100.00"));
  EXPECT_TRUE(converter.SourceIsMm());
  // Edit_mil := "" changes nothing; the seed runs Edit_mmChange, whose setting
  // of Edit_mil runs Edit_milChange nested, which does nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"mm change", ">mil change"}));

  log.clear();
  converter.Edit_mmEnter();  // first activation: the same text, no event
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mil.Text(), S("100.00"));
}

struct Typed {
  const char* mm_text;  // typed into the millimetre field (the source)
  const char* mil_text;
};

TEST_P(ConverterTest, MillimetresToMils) {
  const Typed cases[] = {
      {"5", "196.85"},
      {"1", "39.37"},
      {"10", "393.70"},
      {"25.4", "1000.00"},
      {"0.1", "3.94"},
      {"-1", "-39.37"},
      {"0", ".00"},
      {".", ".00"},
      {"", "mm hiba!"},
      {"12a", "mm hiba!"},
      {"-", "mm hiba!"},
      {"1e", "39.37"},
      {"1e5", "3937007.87"},
      {"mil hiba!", "mm hiba!"},
      // The quotient exceeds the extended range.
      {"1.18973149535723176502E4932", "mm hiba!"},
      {"3.1E4930", "mm hiba!"},
      {"3E4930", "1.18110236220472E4932"},
  };
  Start();
  for (const Typed& row : cases) {
    SCOPED_TRACE(row.mm_text);
    mm.UserEdit(S(row.mm_text));
    EXPECT_EQ(mil.Text(), S(row.mil_text));
    EXPECT_EQ(mm.Text(), S(row.mm_text));
    EXPECT_TRUE(converter.SourceIsMm());
  }
}

TEST_P(ConverterTest, MilsToMillimetres) {
  const Typed cases[] = {
      {"100", "2.54"},    {"1000", "25.40"},  {"1", ".03"},         {"", "mil hiba!"},
      {"x", "mil hiba!"}, {"1E-4950", ".00"}, {"-3937", "-100.00"},
  };
  Start();
  converter.Edit_milEnter();
  for (const Typed& row : cases) {
    SCOPED_TRACE(row.mm_text);
    mil.UserEdit(S(row.mm_text));
    EXPECT_EQ(mm.Text(), S(row.mil_text));
    EXPECT_FALSE(converter.SourceIsMm());
  }
}

TEST_P(ConverterTest, PointOfTheOtherKindIsAnError) {
  Start();
  const char other = GetParam() == '.' ? ',' : '.';
  mm.UserEdit(std::string("1") + other + "5");
  EXPECT_EQ(mil.Text(), "mm hiba!");
}

TEST_P(ConverterTest, EnteringReDerivesTheOtherField) {
  Start();
  converter.Edit_milEnter();
  mil.UserEdit("3937");
  EXPECT_EQ(mm.Text(), S("100.00"));
  log.clear();
  converter.Edit_mmEnter();
  EXPECT_EQ(mil.Text(), S("3937.01"));
  EXPECT_EQ(log, (std::vector<std::string>{"mil change"}));  // not nested: Enter called it
}

TEST_P(ConverterTest, ErrorTextsBounceBetweenFields) {
  Start();
  converter.Edit_milEnter();
  mil.UserEdit("");
  EXPECT_EQ(mm.Text(), "mil hiba!");
  converter.Edit_mmEnter();
  EXPECT_EQ(mil.Text(), "mm hiba!");
  EXPECT_EQ(mm.Text(), "mil hiba!");
}

TEST_P(ConverterTest, NestedChangeReturnsAtOnce) {
  Start();
  mm.UserEdit("5");
  // The source's event sets mil, whose own event runs inside it and does
  // nothing further: one level of nesting, two events in all.
  EXPECT_EQ(log, (std::vector<std::string>{"mm change", ">mil change"}));
  log.clear();
  mm.UserEdit(S("5.00"));  // converts to the same mil text: no further event
  EXPECT_EQ(log, (std::vector<std::string>{"mm change"}));
}

TEST_P(ConverterTest, DecimalKeysMapToTheSeparator) {
  const char separator = GetParam();
  for (char typed : {',', '.', '5', 'a', '\b', '\x16', '\r', '-'}) {
    char mm_key = typed, mil_key = typed;
    converter.Edit_mmKeyPress(mm_key);
    converter.Edit_milKeyPress(mil_key);
    const char expected = typed == ',' || typed == '.' ? separator : typed;
    EXPECT_EQ(mm_key, expected) << int{typed};
    EXPECT_EQ(mil_key, expected) << int{typed};
  }
}

// The user changes the regional settings between two events: the texts in
// the fields stay, and the next event reads, renders and maps keys under the
// new separator.
TEST_P(ConverterTest, NewSeparatorAppliesFromTheNextEvent) {
  Start();
  const char other = GetParam() == '.' ? ',' : '.';
  converter.SetDecimalSeparator(other);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mm.Text(), S("2.54"));
  EXPECT_EQ(mil.Text(), S("100.00"));

  mm.UserEdit(std::string("1") + other + "5");
  EXPECT_EQ(mil.Text(), std::string("59") + other + "06");
  mm.UserEdit(std::string("1") + GetParam() + "5");
  EXPECT_EQ(mil.Text(), "mm hiba!");
  char key = GetParam();
  converter.Edit_mmKeyPress(key);
  EXPECT_EQ(key, other);
}

TEST_P(ConverterTest, EscapeRequestsTheEndAndWithholdsNothing) {
  Start();
  struct Key {
    std::uint16_t code;
    int requests_after;
  };
  const Key keys[] = {{13, 0}, {65, 0}, {27, 1}, {27, 2}, {112, 2}};
  for (const Key& key : keys) {
    std::uint16_t code = key.code;
    converter.FormKeyDown(code);
    EXPECT_EQ(code, key.code);
    EXPECT_EQ(application.terminate_requests, key.requests_after);
  }
  EXPECT_EQ(mm.Text(), S("2.54"));
}

// The conversion gives the same texts whatever rounding mode the caller left
// in the floating-point unit's standard control (the x87 and SSE on x86, the
// FPCR on ARM), on every path.
TEST_P(ConverterTest, TextsDoNotDependOnTheCallersRoundingMode) {
  const Typed cases[] = {
      {"16265689700432462.28", "640381484268994578.00"},
      {"5", "196.85"},
      {"0.1", "3.94"},
      {"3E4930", "1.18110236220472E4932"},
      {"3.1E4930", "mm hiba!"},
  };
  Start();
  const int original = std::fegetround();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const Typed& row : cases) {
      SCOPED_TRACE(testing::Message() << row.mm_text << " under rounding mode " << mode);
      ASSERT_EQ(std::fesetround(mode), 0);
      mm.UserEdit(S(row.mm_text));
      const int after = std::fegetround();
      std::fesetround(original);
      EXPECT_EQ(mil.Text(), S(row.mil_text));
      EXPECT_EQ(after, mode);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The conversion gives the same texts whatever x87 control word the caller
// left: here 53-bit precision and rounding upward, under which a quotient
// computed by the caller's x87 would lose its last bits.
TEST_P(ConverterTest, TextsDoNotDependOnTheCallersControlWord) {
  const Typed cases[] = {
      // Rounded to 53 bits the quotient shows ...560.00.
      {"16265689700432462.28", "640381484268994578.00"},
      {"5", "196.85"},
      {"1e5", "3937007.87"},
      {"3E4930", "1.18110236220472E4932"},
      {"3.1E4930", "mm hiba!"},
  };
  Start();
  std::uint16_t original;
  asm volatile("fnstcw %0" : "=m"(original));
  const std::uint16_t changed = 0x0A7F;  // all faults masked, 53-bit, upward
  for (const Typed& row : cases) {
    SCOPED_TRACE(row.mm_text);
    asm volatile("fldcw %0" : : "m"(changed));
    mm.UserEdit(S(row.mm_text));
    std::uint16_t after;
    asm volatile("fnstcw %0" : "=m"(after));
    asm volatile("fldcw %0" : : "m"(original));
    EXPECT_EQ(mil.Text(), S(row.mil_text));
    EXPECT_EQ(after, changed);
  }
  // The product back is one rounding away from the millimetres typed.
  converter.Edit_milEnter();
  asm volatile("fldcw %0" : : "m"(changed));
  mil.UserEdit("640381484268994578");
  const std::string millimetres = mm.Text();
  asm volatile("fldcw %0" : : "m"(original));
  EXPECT_EQ(millimetres, S("16265689700432462.30"));
}
#endif

// A field whose setter fails after replacing its text: the handler still ends
// normally, with the error text in place.
TEST_P(ConverterTest, FailureWhileSettingShowsTheErrorText) {
  Start();
  bool fail_once = true;
  mil.on_change = [&] {
    if (fail_once) {
      fail_once = false;
      throw std::runtime_error("setter failed");
    }
  };
  EXPECT_NO_THROW(mm.UserEdit("5"));
  EXPECT_EQ(mil.Text(), "mm hiba!");
}

INSTANTIATE_TEST_SUITE_P(Separators, ConverterTest, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("Comma") : std::string("Point");
                         });

TEST(MmPerMil, IsTheNearestValueOf0_0254) {
  EXPECT_TRUE(number_text::SameBits(MmPerMil, number_text::Extended{0x3FF9, 0xD013A92A30553261}));
  // Its image as the x87 holds it in memory, low byte first.
  const unsigned char expected[10] = {0x61, 0x32, 0x55, 0x30, 0x2A, 0xA9, 0x13, 0xD0, 0xF9, 0x3F};
  unsigned char image[number_text::Extended::kImageSize];
  MmPerMil.ToImage(image);
  EXPECT_EQ(std::memcmp(image, expected, sizeof expected), 0);
  EXPECT_TRUE(number_text::SameBits(number_text::Extended::FromImage(expected), MmPerMil));
#ifdef MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED
  EXPECT_TRUE(
      number_text::SameBits(MmPerMil, number_text::HostBits(std::strtold("0.0254", nullptr))));
#endif
}

}  // namespace
}  // namespace converter
