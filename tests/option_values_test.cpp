// Every number option of add and edit against the values people mistype,
// and every text option at its field's capacity and one byte over: what
// is taken is stored exactly, and what is refused changes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/stored_catalogues.h"

namespace quillmere::testing {
namespace {

// Runs add and edit with one option at a time on a catalogue holding a single book, then compares
// the exit status, the error text and the whole catalogue file with what is expected. Tables pair
// an option's name with a pointer to the StoredBook member it sets, so one loop body can build the
// expected book for each option. The file is written anew for every command and number tried; in
// the text test a refused value and an accepted one share it, which works because the refusal has
// to leave it unchanged.
struct NumberValue {
  std::string typed;
  std::optional<std::uint32_t> stored;  // nothing: refused
};

// The limit is the largest 32-bit unsigned number: 4294967295 is taken and 4294967296 refused.
// Leading zeros do not count towards the size, so the long zero-padded spelling of the limit is
// still taken.
const NumberValue kNumberValues[] = {
    {"", std::nullopt},          {" ", std::nullopt},         {" 12", std::nullopt},
    {"12 ", std::nullopt},       {"+5", std::nullopt},        {"-5", std::nullopt},
    {"-0", std::nullopt},        {"12a", std::nullopt},       {"0x10", std::nullopt},
    {"1e3", std::nullopt},       {"\xef\xbc\x91", std::nullopt},  // a fullwidth 1
    {"4294967296", std::nullopt}, {"99999999999999999999", std::nullopt},
    {"0", 0},                    {"007", 7},                  {"4294967295", 4294967295u},
    {"000000000000000000004294967295", 4294967295u},
};

struct NumberOption {
  std::string option;
  std::uint32_t StoredBook::*field;
};

const NumberOption kNumberOptions[] = {
    {"--year", &StoredBook::copyright},
    {"--edition", &StoredBook::edition},
    {"--pages", &StoredBook::pages},
};

using OptionValuesTest = CommandDirectoryTest;

TEST_F(OptionValuesTest, NumberOptionsTakeWholeNumbersAndNothingElse) {
  for (const NumberOption& option : kNumberOptions) {
    for (const NumberValue& value : kNumberValues) {
      for (const bool adding : {true, false}) {
        put("CATALOGUE", fileImage({kDune}));
        const std::vector<std::string> args =
            adding ? std::vector<std::string>{"add", "--title", "T", option.option, value.typed}
                   : std::vector<std::string>{"edit", "1", option.option, value.typed};
        const std::string what = args[0] + " " + option.option + " \"" + value.typed + "\"";
        const ToolOutcome got = run(args);
        StoredBook changed = adding ? StoredBook{"T"} : kDune;
        // Asks whether a number is expected, not whether it is nonzero: "0" has a stored value of
        // 0 and goes on to the success checks below.
        if (!value.stored) {
          EXPECT_EQ(got.status, 1) << what;
          EXPECT_EQ(got.errors, "quillmere: " + option.option + " \"" + value.typed +
                                    "\" is not a whole number from 0 to 4294967295\n")
              << what;
          EXPECT_EQ(get("CATALOGUE"), fileImage({kDune})) << what;
          continue;
        }
        EXPECT_EQ(got.status, 0) << what << ": " << got.errors;
        changed.*option.field = *value.stored;
        EXPECT_EQ(get("CATALOGUE"),
                  adding ? fileImage({kDune, changed}) : fileImage({changed}))
            << what;
      }
    }
  }
}

struct TextOption {
  std::string option;
  std::size_t capacity;  // bytes, with the NUL
  std::string StoredBook::*field;
};

const TextOption kTextOptions[] = {
    {"--title", 200, &StoredBook::title},
    {"--author", 150, &StoredBook::author},
    {"--publisher", 120, &StoredBook::publisher},
    {"--genre", 120, &StoredBook::genre},
};

TEST_F(OptionValuesTest, TextOptionsTakeUpToTheirFieldAndNotOneByteMore) {
  for (const TextOption& option : kTextOptions) {
    // Multibyte characters, so that a cut between bytes would show.
    std::string full;
    while (full.size() + 2 <= option.capacity - 1) full += "\xc3\xa9";
    // Two-byte characters alone cannot fill an odd length: for the title, 99 of them make 198
    // bytes, and the x brings it to 199.
    if (full.size() < option.capacity - 1) full += "x";
    ASSERT_EQ(full.size(), option.capacity - 1);
    const std::string over = full + "y";
    // A std::string rather than a const char*, so that the comparisons with "add" below compare
    // text and not addresses.
    for (const std::string command : {"add", "edit"}) {
      put("CATALOGUE", fileImage({kDune}));
      const auto args = [&](const std::string& text) {
        std::vector<std::string> a = command == "add"
                                         ? std::vector<std::string>{"add", "--title", "T"}
                                         : std::vector<std::string>{"edit", "1"};
        // Drops the preset title, leaving just "add", so that --title is not given twice.
        if (command == "add" && option.option == "--title") a.resize(1);
        a.insert(a.end(), {option.option, text});
        return a;
      };
      ToolOutcome got = run(args(over));
      EXPECT_EQ(got.status, 1) << command << " " << option.option;
      EXPECT_EQ(got.errors, "quillmere: " + option.option + " is " +
                                std::to_string(option.capacity) + " bytes; it may be at most " +
                                std::to_string(option.capacity - 1) + "\n");
      EXPECT_EQ(get("CATALOGUE"), fileImage({kDune}));

      // The catalogue is not written again here: the refused run before it must have left the
      // single book in place.
      got = run(args(full));
      EXPECT_EQ(got.status, 0) << command << " " << option.option << ": " << got.errors;
      StoredBook changed = command == "add" ? StoredBook{"T"} : kDune;
      changed.*option.field = full;
      EXPECT_EQ(get("CATALOGUE"),
                command == "add" ? fileImage({kDune, changed}) : fileImage({changed}))
          << command << " " << option.option;
    }
  }
}

}  // namespace
}  // namespace quillmere::testing
