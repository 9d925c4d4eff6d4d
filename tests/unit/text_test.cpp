/*
 * Checks two kinds of case folding: one for UTF-8 text in several scripts, and one for identifiers
 * that changes ASCII letters alone.
 */
#include <gtest/gtest.h>

#include "platform/json/text.hpp"

TEST(LowerText, MapsCapitalsOfTheCommonScriptsAndKeepsEverythingElse) {
  // The last row is built from two literals because "\xC3B" would be read as one longer hex
  // escape.
  struct Case {
    std::string text;
    std::string lower;
  } cases[] = {
      {"ANN Rao-42", "ann rao-42"},
      {"ÉLISE ÀÖØÞ ×", "élise àöøþ ×"},
      {"ŁÓDŹ ŚLĄSK İ Ÿ", "łódź śląsk i ÿ"},
      {"ΑΘΗΝΑ Άρης", "αθηνα άρης"},
      {"МОСКВА Ёж", "москва ёж"},
      {"ß ünter 東京 😀", "ß ünter 東京 😀"},
      {std::string("A\xC3") + "B\xFF", std::string("a\xC3") + "b\xFF"},  // broken UTF-8 kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::lower_text(c.text), c.lower) << c.text;
  }
}

// Identifiers, header names and SQL keywords: only A-Z fold, so UTF-8 bytes never change.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(platform::ascii_lower("Content-TYPE Élise [@]"), "content-type Élise [@]");
  // The bracket and at-sign rows sit just outside A-Z: '[' is 0x5B and '{' is 0x7B, so blindly
  // ignoring the 0x20 bit would make them equal.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Content-Type", "content-type", true},
      {"VALUES", "values", true},
      {"É", "é", false},
      {"pin", "pins", false},
      {"[", "{", false},
      {"@", "`", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}
