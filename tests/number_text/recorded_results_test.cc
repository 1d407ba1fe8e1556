// Every processor gives the bits of the x87: seeded random texts read, values
// rendered and lengths converted, against results recorded on x86-64 from
// number_text's former x87 path, which computed on the x87 itself wherever
// its integer shortcuts did not apply (tests/number_text/data/x87_results.txt).
//
// The first kRecordedCases cases are compared line by line, so that a
// difference shows its input; a longer run of kDigestCases cases is compared
// by a 64-bit FNV-1a digest of its lines. The inputs are drawn with
// std::mt19937_64, which the standard specifies bit for bit, without the
// distributions of <random>, which it does not.
//
// The file is the oracle, recorded once from the x87 itself; recording it
// again from number_text (which the x87 oracles of the other tests and the
// differential fuzz target check) is for a change of the cases only:
//   MMMIL_RECORD_RESULTS=1 build/.../tests/number_text_tests --gtest_filter='RecordedResults.*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "number_text/number_text.h"

namespace number_text {
namespace {

constexpr int kRecordedCases = 2000;
constexpr int kDigestCases = 300000;

std::string Hex(Extended x) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_exponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

// A text made of the pieces a field can hold, good and bad: blanks, signs,
// digit runs (short, up to 19 digits, and long ones that round), both point
// characters, exponents up to the limit and beyond, stray letters.
std::string DrawText(std::mt19937_64& random) {
  std::string text;
  const int pieces = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < pieces; ++i) {
    switch (random() % 12) {
      case 0:
        text += ' ';
        break;
      case 1:
        text += random() % 2 ? '-' : '+';
        break;
      case 2:
      case 3:
      case 4: {
        const std::uint64_t lengths[] = {1, 2, 5, 19, 20, 25, 40};
        const std::uint64_t length = lengths[random() % 7];
        for (std::uint64_t d = 0; d < length; ++d) text += static_cast<char>('0' + random() % 10);
        break;
      }
      case 5:
      case 6:
        text += '.';
        break;
      case 7:
        text += ',';
        break;
      case 8: {
        text += random() % 2 ? 'e' : 'E';
        if (random() % 2) text += random() % 2 ? '-' : '+';
        const int magnitudes[] = {0, 3, 27, 28, 300, 4931, 4932, 4950, 4999, 5000};
        text += std::to_string(magnitudes[random() % 10] + static_cast<int>(random() % 3));
        break;
      }
      case 9:
        text += "0000000000";
        break;
      case 10:
        text += static_cast<char>('a' + random() % 26);
        break;
      default:
        text += std::to_string(random() % 1000);
        break;
    }
  }
  return text;
}

// An 80-bit pattern of any class, weighted towards the edges of the range and
// towards the converter's typical magnitudes.
Extended DrawPattern(std::mt19937_64& random) {
  const auto sign = static_cast<std::uint16_t>(random() % 2 ? Extended::kSignBit : 0);
  std::uint64_t significand = random() | Extended::kIntegerBit;
  int exponent;
  switch (random() % 8) {
    case 0:
      exponent = 0;
      if (const auto shift = 1 + random() % 64; shift < 64) {
        significand >>= shift;
      }  // else a pseudo-denormal: the integer bit set under exponent 0
      break;
    case 1:
      exponent = 0x7FFF;
      if (random() % 2) significand = Extended::kIntegerBit;
      break;
    case 2:
      exponent = 0x7FFE - static_cast<int>(random() % 12);
      break;
    case 3:
      exponent = 1 + static_cast<int>(random() % 12);
      break;
    case 4:
    case 5:  // 10^-20 to 10^25
      exponent = 0x3FFF - 66 + static_cast<int>(random() % 150);
      break;
    default:
      exponent = 1 + static_cast<int>(random() % 0x7FFE);
      break;
  }
  return {static_cast<std::uint16_t>(sign | exponent), significand};
}

// Digits, as typed or pasted: short, up to 19, and longer runs that round.
std::string DrawDigits(std::mt19937_64& random) {
  const std::uint64_t lengths[] = {0, 1, 2, 3, 5, 8, 12, 17, 19, 20, 25, 40, 90};
  const std::uint64_t length = lengths[random() % 13];
  std::string digits;
  for (std::uint64_t d = 0; d < length; ++d) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// A text of the number syntax under the separator: blanks, sign, digits,
// fraction and exponent, each there or not.
std::string DrawNumberText(std::mt19937_64& random, char separator) {
  std::string text(random() % 4 == 0 ? 2 : 0, ' ');
  if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
  text += DrawDigits(random);
  if (random() % 2) {
    text += separator;
    text += DrawDigits(random);
  }
  if (random() % 2) {
    text += random() % 2 ? 'e' : 'E';
    if (random() % 2) text += random() % 2 ? '-' : '+';
    const int magnitudes[] = {0, 1, 3, 27, 28, 30, 300, 4931, 4932, 4950, 4999, 5000};
    text += std::to_string(magnitudes[random() % 12] + static_cast<int>(random() % 3));
  }
  if (random() % 4 == 0) text += ' ';
  return text;
}

// The result line of one case.
std::string CaseLine(std::mt19937_64& random) {
  std::string line;
  switch (random() % 3) {
    case 0: {
      const char separator = random() % 2 ? ',' : '.';
      const std::string text =
          random() % 3 == 0 ? DrawText(random) : DrawNumberText(random, separator);
      Extended value{};
      const ReadError error = TryReadNumber(text, separator, &value);
      line = "read '";
      line += text;
      line += "' ";
      line += separator;
      line += ' ';
      line += std::to_string(static_cast<int>(error));
      if (error == ReadError::kNone) {
        line += ' ';
        line += Hex(value);
      }
      break;
    }
    case 1: {
      const Extended pattern = DrawPattern(random);
      line = "render ";
      line += Hex(pattern);
      line += ' ';
      line += RenderNumber(pattern, '.');
      break;
    }
    default: {
      const Extended pattern = DrawPattern(random);
      Extended mils{}, millimetres{};
      const bool mils_finite = MillimetresToMils(pattern, &mils);
      const bool millimetres_finite = MilsToMillimetres(pattern, &millimetres);
      line = "convert ";
      line += Hex(pattern);
      line += ' ';
      line += mils_finite ? Hex(mils) : "-";
      line += ' ';
      line += millimetres_finite ? Hex(millimetres) : "-";
      break;
    }
  }
  return line;
}

std::uint64_t Fnv1a(std::uint64_t hash, const std::string& line) {
  for (const char c : line) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3;
  }
  return (hash ^ '\n') * 0x100000001B3;
}

TEST(RecordedResults, SameBitsAsTheX87) {
  std::mt19937_64 random(12);
  std::vector<std::string> lines;
  std::uint64_t digest = 0xCBF29CE484222325;
  for (int i = 0; i < kDigestCases; ++i) {
    const std::string line = CaseLine(random);
    if (i < kRecordedCases) lines.push_back(line);
    digest = Fnv1a(digest, line);
  }
  char digest_line[40];
  std::snprintf(digest_line, sizeof digest_line, "digest %016llX",
                static_cast<unsigned long long>(digest));

  if (std::getenv("MMMIL_RECORD_RESULTS") != nullptr) {
    std::ofstream out(MMMIL_RECORDED_RESULTS);
    for (const std::string& line : lines) out << line << '\n';
    out << digest_line << '\n';
    GTEST_SKIP() << "recorded " << MMMIL_RECORDED_RESULTS;
  }

  std::ifstream in(MMMIL_RECORDED_RESULTS);
  ASSERT_TRUE(in) << "cannot read " << MMMIL_RECORDED_RESULTS;
  std::string recorded;
  int mismatches = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(std::getline(in, recorded)) << "the recording ends at line " << i + 1;
    if (recorded != lines[i] && ++mismatches <= 10) {
      ADD_FAILURE() << "case " << i + 1 << ": got\n  " << lines[i] << "\nrecorded\n  " << recorded;
    }
  }
  EXPECT_EQ(mismatches, 0);
  ASSERT_TRUE(std::getline(in, recorded));
  EXPECT_EQ(std::string(digest_line), recorded) << "over " << kDigestCases << " cases";
}

}  // namespace
}  // namespace number_text
