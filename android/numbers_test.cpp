/*
 * Checks numberOf case by case: signs, a point with digits on one side only, exponents and white
 * space around the number are read; hex, words, units, commas, doubled signs and magnitudes past
 * kMaxNumber give nothing.
 */
#include "android/numbers.h"

#include <gtest/gtest.h>

TEST(AndroidNumbers, ReadAsAndroidWritesThemWithinTheLimit) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1", 1},       {" +2.5 ", 2.5}, {"-.5", -0.5}, {"5.", 5},   {"1e3", 1000}, {"1E-2", 0.01},
      {"-0", 0},      {"1e9", 1e9},    {"", {}},      {".", {}},   {"e5", {}},    {"1e", {}},
      {"0x10", {}},   {"nan", {}},     {"inf", {}},   {"--1", {}}, {"1,5", {}},   {"1e10", {}},
      {"-1e308", {}}, {"1e99999", {}}, {"12dp", {}},  {"+-1", {}}, {"1 2", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(android::numberOf(c.text), c.value) << '"' << c.text << '"';
}
