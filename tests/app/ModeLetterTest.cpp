/*
 * Runs a table of arguments through ModeLetter and compares each result with the expected letter.
 */
#include <gtest/gtest.h>

#include "app/ModeLetter.h"

namespace glimmer {
namespace {

TEST(ModeLetter, TheCharacterAfterThePrefixUpperCased) {
  // Any first character counts as the prefix, so "xs" gives "S"; a lone character gives "", and
  // byte E9 stays unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"/s", "S"}, {"-S", "S"}, {"/S", "S"},   {"/c:1234", "C"}, {"/p", "P"}, {"-a", "A"},
      {"", ""},    {"s", ""},   {"x", ""},     {"/", ""},        {"xs", "S"}, {"/\xE9", "\xE9"},
  };
  for (const auto& [arg, letter] : cases) EXPECT_EQ(ModeLetter(arg), letter) << arg;
}

}  // namespace
}  // namespace glimmer
