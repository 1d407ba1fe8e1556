// Reading and rendering against the C library on typical field texts, reading
// of texts that users paste, and the cost of a rejected text through the
// converter. bench/compare.py runs this and prints the ratios; every pair is
// measured in the same run.
//
// Names: "<group>/<case>/<implementation>", e.g. "read/2.54/ReadNumber" and
// "read/2.54/strtold". Results go through benchmark::DoNotOptimize so that no
// work is optimised away.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "number_text/number_text.h"

namespace {

struct TextCase {
  const char* name;
  const char* text;
};

// Typical texts of a field (under a "." separator), a rejected one, and the
// worst case for a nearest-value reader.
constexpr TextCase kTexts[] = {
    {"2.54", "2.54"},
    {"-12.5e-3", "-12.5e-3"},
    {"196.8503937007874", "196.8503937007874"},
    {"25 digits", "3.141592653589793238462643"},
    {"12a", "12a"},
    {"1e4932", "1e4932"},
};

// Texts that users paste rather than type: long digit strings from other
// programs, blanks copied with the number, exponents. Read only; each must
// read at least three times as fast as strtold.
constexpr TextCase kPastedTexts[] = {
    {"20-digit integer", "98765432109876543210"},
    {"25-digit integer", "1234567890123456789012345"},
    {"25-digit fraction", "0.1234567890123456789012345"},
    {"blanks around 42", "   42   "},
    {"1e33", "1e33"},
    {"123456.789e10", "123456.789e10"},
};

// A seeded pool of field texts as users type them: up to 7 integer digits, up
// to 4 decimals, sometimes a sign or an exponent.
std::vector<std::string> MixedTexts() {
  std::mt19937_64 engine(20071021);
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i) {
    std::string text = engine() % 8 == 0 ? "-" : "";
    const std::uint64_t integer = engine() % 10'000'000;
    text += std::to_string(integer >> (engine() % 20));
    if (const int decimals = static_cast<int>(engine() % 5); decimals > 0) {
      text += '.';
      for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + engine() % 10);
    }
    if (engine() % 16 == 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(engine() % 9) - 4);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

void ReadWithReadNumber(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    number_text::Extended value = number_text::ReadNumber(text, '.');
    benchmark::DoNotOptimize(value);
  }
}

// A rejected text through the throwing interface: the cost of the exception.
void ReadWithReadNumberThrowing(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    try {
      number_text::Extended value = number_text::ReadNumber(text, '.');
      benchmark::DoNotOptimize(value);
    } catch (const number_text::EConvertError& error) {
      benchmark::DoNotOptimize(error.what());
    }
  }
}

void ReadWithTryReadNumber(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    number_text::Extended value{};
    number_text::ReadError error = number_text::TryReadNumber(text, '.', &value);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(value);
  }
}

// The process never calls setlocale, so strtold reads under the "C" locale.
void ReadWithStrtold(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    char* end = nullptr;
    long double value = std::strtold(text.c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
  }
}

void ReadMixedWithReadNumber(benchmark::State& state) {
  const std::vector<std::string> texts = MixedTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    number_text::Extended value = number_text::ReadNumber(texts[i++ % texts.size()], '.');
    benchmark::DoNotOptimize(value);
  }
}

void ReadMixedWithStrtold(benchmark::State& state) {
  const std::vector<std::string> texts = MixedTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    long double value = std::strtold(texts[i++ % texts.size()].c_str(), nullptr);
    benchmark::DoNotOptimize(value);
  }
}

void RenderWithRenderNumber(benchmark::State& state, number_text::Extended value) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    std::string text = number_text::RenderNumber(value, '.');
    benchmark::DoNotOptimize(text.data());
  }
}

void RenderWithSnprintf(benchmark::State& state, long double value) {
  std::vector<char> buffer(8192);  // "%.2Lf" of 1e4932 has 4936 characters
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    int length = std::snprintf(buffer.data(), buffer.size(), "%.2Lf", value);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer.data());
  }
}

// The host's long double of a number value, for the C library: on x86, where
// the benchmark runs, a long double in memory is the x87's image of it.
long double HostLongDouble(number_text::Extended value) {
  unsigned char image[sizeof(long double)] = {};
  value.ToImage(image);
  long double host = 0;
  std::memcpy(&host, image, sizeof host);
  return host;
}

// Converts the mixed texts' millimetres to mils, as the converter's results.
std::vector<number_text::Extended> MixedValues() {
  std::vector<number_text::Extended> values;
  for (const std::string& text : MixedTexts()) {
    number_text::Extended mils{};
    number_text::MillimetresToMils(number_text::ReadNumber(text, '.'), &mils);
    values.push_back(mils);
  }
  return values;
}

void RenderMixedWithRenderNumber(benchmark::State& state) {
  const std::vector<number_text::Extended> values = MixedValues();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = number_text::RenderNumber(values[i++ % values.size()], '.');
    benchmark::DoNotOptimize(text.data());
  }
}

void RenderMixedWithSnprintf(benchmark::State& state) {
  std::vector<long double> values;
  for (const number_text::Extended value : MixedValues()) values.push_back(HostLongDouble(value));
  char buffer[64];
  std::size_t i = 0;
  for (auto _ : state) {
    int length = std::snprintf(buffer, sizeof buffer, "%.2Lf", values[i++ % values.size()]);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer);
  }
}

// An in-memory field with the setter rule.
class MemoryField : public converter::Field {
 public:
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    if (text == text_) return;
    text_ = std::string(text);
    if (on_change) on_change();
  }
  std::function<void()> on_change;

 private:
  std::string text_;
};

class NoApplication : public converter::Application {
 public:
  void Terminate() override {}
};

// One change event of the millimetre field holding text, after start-up; the
// mil field already shows the result, as it does while the user types.
void ConverterChange(benchmark::State& state, std::string text) {
  MemoryField mm, mil;
  NoApplication application;
  converter::Converter converter(mm, mil, application, '.');
  mm.on_change = [&converter] { converter.Edit_mmChange(); };
  mil.on_change = [&converter] { converter.Edit_milChange(); };
  converter.FormCreate();
  mm.SetText(text);
  const std::string shown = mil.Text();
  for (auto _ : state) {
    converter.Edit_mmChange();
  }
  benchmark::DoNotOptimize(mil.Text());
  state.SetLabel(text + " -> " + shown);
}

void Register() {
  for (const TextCase& c : kTexts) {
    const std::string group = std::string("read/") + c.name + "/";
    if (std::string(c.name) == "12a") {
      benchmark::RegisterBenchmark((group + "ReadNumber").c_str(), ReadWithReadNumberThrowing,
                                   std::string(c.text));
      benchmark::RegisterBenchmark((group + "TryReadNumber").c_str(), ReadWithTryReadNumber,
                                   std::string(c.text));
    } else {
      benchmark::RegisterBenchmark((group + "ReadNumber").c_str(), ReadWithReadNumber,
                                   std::string(c.text));
    }
    benchmark::RegisterBenchmark((group + "strtold").c_str(), ReadWithStrtold, std::string(c.text));
  }
  for (const TextCase& c : kPastedTexts) {
    const std::string group = std::string("read/") + c.name + "/";
    benchmark::RegisterBenchmark((group + "ReadNumber").c_str(), ReadWithReadNumber,
                                 std::string(c.text));
    benchmark::RegisterBenchmark((group + "strtold").c_str(), ReadWithStrtold, std::string(c.text));
  }
  benchmark::RegisterBenchmark("read/mixed/ReadNumber", ReadMixedWithReadNumber);
  benchmark::RegisterBenchmark("read/mixed/strtold", ReadMixedWithStrtold);

  for (const TextCase& c : kTexts) {
    if (std::string(c.name) == "12a") continue;
    const number_text::Extended value = number_text::ReadNumber(c.text, '.');
    const std::string group = std::string("render/") + c.name + "/";
    benchmark::RegisterBenchmark((group + "RenderNumber").c_str(), RenderWithRenderNumber, value);
    benchmark::RegisterBenchmark((group + "snprintf").c_str(), RenderWithSnprintf,
                                 HostLongDouble(value));
  }
  benchmark::RegisterBenchmark("render/mixed/RenderNumber", RenderMixedWithRenderNumber);
  benchmark::RegisterBenchmark("render/mixed/snprintf", RenderMixedWithSnprintf);

  benchmark::RegisterBenchmark("converter/reject 12a/Edit_mmChange", ConverterChange,
                               std::string("12a"));
  benchmark::RegisterBenchmark("converter/accept 5/Edit_mmChange", ConverterChange,
                               std::string("5"));
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
