// The books' extras: each value's rule, and how the lines of the extras
// file find their books again when CATALOGUE has changed without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/book_extras.h"
#include "catalogue/catalogue.h"
#include "storage/book_extras_file.h"

namespace quillmere {
namespace {

// One row of the table below. An empty `kept` is an accepted value that clears the field, which
// differs from nothing at all, a refusal.
struct ValueCase {
  ExtraField field;
  std::string typed;
  std::optional<std::string> kept;  // nothing: refused
};

class ExtraValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each row checks both of `checkedExtra`'s results together: the value it returns and the text it
// leaves in `problem`.
TEST_P(ExtraValueTest, IsKeptInItsOneFormOrRefusedWithAReason) {
  std::string problem;
  const std::optional<std::string> kept = checkedExtra(GetParam().field, GetParam().typed, problem);
  EXPECT_EQ(kept, GetParam().kept) << GetParam().typed;
  // The two must agree: a refusal has to give a reason, and a kept value, even an empty one, must
  // leave `problem` empty.
  EXPECT_EQ(problem.empty(), kept.has_value()) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ExtraValueTest,
    ::testing::Values(
        ValueCase{ExtraField::kStatus, "Read", "read"},
        ValueCase{ExtraField::kStatus, " ABANDONED ", "abandoned"},
        ValueCase{ExtraField::kStatus, "to-read", std::nullopt},
        ValueCase{ExtraField::kStatus, "", ""},  // cleared
        ValueCase{ExtraField::kWanted, "YES", "yes"},
        ValueCase{ExtraField::kWanted, "no", ""},
        ValueCase{ExtraField::kWanted, "maybe", std::nullopt},
        ValueCase{ExtraField::kLentSince, "2024-02-29", "2024-02-29"},
        ValueCase{ExtraField::kLentSince, "2023-02-29", std::nullopt},
        ValueCase{ExtraField::kLentSince, "1900-02-29", std::nullopt},
        ValueCase{ExtraField::kLentSince, "2000-02-29", "2000-02-29"},
        ValueCase{ExtraField::kAdded, "2026-13-01", std::nullopt},
        ValueCase{ExtraField::kAdded, "2026-04-31", std::nullopt},
        ValueCase{ExtraField::kAdded, "2026/04/30", std::nullopt},
        ValueCase{ExtraField::kAdded, "26-04-30", std::nullopt},
        ValueCase{ExtraField::kReadOn, "2020-10-25", "2020-10-25"},
        ValueCase{ExtraField::kReadOn, "2020/10/25", std::nullopt},
        ValueCase{ExtraField::kFirstPublished, "1965", "1965"},
        ValueCase{ExtraField::kFirstPublished, " 0965 ", "965"},
        ValueCase{ExtraField::kFirstPublished, "-50", "-50"},
        ValueCase{ExtraField::kFirstPublished, "-0", "0"},
        ValueCase{ExtraField::kFirstPublished, "1965.0", std::nullopt},
        ValueCase{ExtraField::kFirstPublished, "19650", std::nullopt},
        ValueCase{ExtraField::kFirstPublished, "-", std::nullopt},
        ValueCase{ExtraField::kIsbn, "0-8044-2957-X", "080442957X"},
        ValueCase{ExtraField::kIsbn, "080442957x", "080442957X"},
        ValueCase{ExtraField::kIsbn, "0804429570", std::nullopt},  // wrong check digit
        ValueCase{ExtraField::kIsbn, "978-0-441-17271-9", "9780441172719"},
        ValueCase{ExtraField::kIsbn, "9780441172718", std::nullopt},
        ValueCase{ExtraField::kIsbn, "978044117271X", std::nullopt},  // X ends only an ISBN-10
        ValueCase{ExtraField::kIsbn, "044117271", std::nullopt},
        ValueCase{ExtraField::kRating, "1", "1"},
        ValueCase{ExtraField::kRating, "5", "5"},
        ValueCase{ExtraField::kRating, "0", std::nullopt},
        ValueCase{ExtraField::kRating, "6", std::nullopt},
        ValueCase{ExtraField::kRating, "4.5", std::nullopt},
        ValueCase{ExtraField::kRating, "+4", std::nullopt},
        ValueCase{ExtraField::kSeriesNumber, "007", "7"},
        ValueCase{ExtraField::kSeriesNumber, "1.0", "1"},
        ValueCase{ExtraField::kSeriesNumber, "2.50", "2.5"},
        ValueCase{ExtraField::kSeriesNumber, "0", "0"},
        ValueCase{ExtraField::kSeriesNumber, ".5", std::nullopt},
        ValueCase{ExtraField::kSeriesNumber, "2.", std::nullopt},
        ValueCase{ExtraField::kSeriesNumber, "two", std::nullopt},
        ValueCase{ExtraField::kTags, " sf, classic ,,sf, ", "sf, classic"},
        ValueCase{ExtraField::kTags, ",", ""},
        ValueCase{ExtraField::kShelf, "  Study 2 ", "Study 2"}));

// Every month's last day is a date, and the day after it is not.
TEST(CalendarDate, EachMonthEndsOnItsLastDay) {
  // 2026 is not a leap year, so February has 28 days here.
  constexpr int kLast[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    // Months below 10 need the leading zero. Days need none, since the smallest tried is 28.
    const std::string start = std::string(month < 10 ? "2026-0" : "2026-") + std::to_string(month);
    const std::string last = start + "-" + std::to_string(kLast[month - 1]);
    const std::string after = start + "-" + std::to_string(kLast[month - 1] + 1);
    EXPECT_TRUE(isCalendarDate(last)) << last;
    EXPECT_FALSE(isCalendarDate(after)) << after;
  }
}

// Months and days count from 1; February has a 29th in the Gregorian
// calendar's leap years alone.
TEST(CalendarDate, MonthsAndDaysStartAtOneAndLeapDaysComeInLeapYears) {
  for (const char* date : {"2024-02-29", "2000-02-29", "2026-01-01", "2026-12-01"}) {
    EXPECT_TRUE(isCalendarDate(date)) << date;
  }
  for (const char* date : {"2026-00-10", "2026-13-01", "2026-01-00", "2023-02-29", "1900-02-29"}) {
    EXPECT_FALSE(isCalendarDate(date)) << date;
  }
}

// Each digit must be one: any of them made a letter, or a blank, is no date.
TEST(CalendarDate, EveryDigitIsChecked) {
  const std::string date = "2024-05-16";
  ASSERT_TRUE(isCalendarDate(date));
  for (std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
    // ':' is the byte after '9': counted as ten, "0:" is a month and
    // "1:" a day, so only the digit check can refuse it.
    for (char other : {'x', ' ', '/', ':'}) {
      std::string changed = date;
      changed[at] = other;
      EXPECT_FALSE(isCalendarDate(changed)) << changed;
    }
  }
}

// Three books, and room for the extras file's lines to find them.
class AttachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* title : {"Dune", "Emma", "Ulysses"}) add(title);
  }
  // Puts a book in the next slot, blank apart from its title, so two books added with the same
  // title are equal records. The count goes up once the slot is filled.
  void add(const char* title) {
    Book* book = makeBook(catalogue_, catalogue_.count);
    *book = Book{};
    std::strcpy(book->title, title);
    ++catalogue_.count;
  }
  // The extras file as it is written for the catalogue as it is now.
  std::string saved() { return extrasImage(catalogue_); }
  // The line the extras file has for the book in `slot`.
  std::string lineOf(int slot, const std::string& status) {
    // The image is a single line only while no other book has extras and there are no strays, so
    // call this before either exists.
    extrasFor(catalogue_, slot)[ExtraField::kStatus] = status;
    const std::string image = saved();
    // Dropping the extras again means that a status seen later can only have come from
    // `attachExtras`.
    catalogue_.extras[slot].reset();
    return image;
  }
  // Gives "" both for a book with no extras and for one whose status is unset.
  std::string statusOf(int slot) {
    const BookExtras* extras = extrasOf(catalogue_, slot);
    return extras != nullptr ? (*extras)[ExtraField::kStatus] : "";
  }
  Catalogue catalogue_;
};

TEST_F(AttachTest, ALineGoesToItsBookWhereverItNowStands) {
  const std::string emma = lineOf(1, "read");
  // Emma is now first: its number names Dune, its fingerprint Emma.
  std::swap(catalogue_.books[0], catalogue_.books[1]);
  // The result counts the lines that found no book, so 0 means that none became a stray.
  EXPECT_EQ(attachExtras(emma, catalogue_), 0);
  EXPECT_EQ(statusOf(0), "read");
  EXPECT_EQ(statusOf(1), "");
}

// Emma stays in slot 1, so the line's number still points at her; the changed title alone must be
// enough to turn the line away.
TEST_F(AttachTest, ALineOfABookChangedOrGoneIsKeptAsAStray) {
  const std::string emma = lineOf(1, "read");
  std::strcpy(catalogue_.books[1]->title, "Emma, edited");
  // The second line is not JSON, and the third is JSON with a number but no fingerprint. All three
  // count as strays.
  EXPECT_EQ(attachExtras(emma + "not json\n{\"book\":1}\n", catalogue_), 3);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(statusOf(slot), "");
  ASSERT_EQ(catalogue_.strayExtras.size(), 3u);
  // Strays are held without their line end, which is why it is added back here.
  EXPECT_EQ(catalogue_.strayExtras[0] + "\n", emma) << "kept as it was read";
  // Saved again, every stray is written back.
  EXPECT_EQ(saved(), emma + "not json\n{\"book\":1}\n");
}

TEST_F(AttachTest, AFingerprintTwoBooksShareNamesNeither) {
  add("Emma");  // a second copy: the same record
  const std::string emma = lineOf(1, "read");
  // The order is now Dune, Ulysses, Emma, Emma. Number 2 is Ulysses, whose fingerprint differs,
  // and the fingerprint fits both slots 2 and 3, so the line must not pick one.
  std::swap(catalogue_.books[1], catalogue_.books[2]);  // neither Emma is number 2 now
  EXPECT_EQ(attachExtras(emma, catalogue_), 1);
  EXPECT_EQ(statusOf(2) + statusOf(3), "");
  // Where it still is, its number tells the copies apart.
  std::swap(catalogue_.books[1], catalogue_.books[2]);
  catalogue_.strayExtras.clear();
  EXPECT_EQ(attachExtras(emma, catalogue_), 0);
  EXPECT_EQ(statusOf(1), "read");
  EXPECT_EQ(statusOf(3), "");
}

TEST_F(AttachTest, TwoLinesForOneBookGiveItTheFirst) {
  const std::string first = lineOf(0, "read");
  // The first call dropped its extras, so this line differs from the first only in its status.
  const std::string second = lineOf(0, "unread");
  EXPECT_EQ(attachExtras(first + second, catalogue_), 1);
  EXPECT_EQ(statusOf(0), "read");
  EXPECT_EQ(catalogue_.strayExtras[0] + "\n", second);
}

TEST_F(AttachTest, ALineThisProgramWouldNotWriteIsAStrayNotAChange) {
  const std::string dune = lineOf(0, "read");
  // Keeps all that the line has before its status, the part that identifies Dune, so each odd line
  // below can fail only by what is added to it.
  const std::string start = dune.substr(0, dune.find(",\"status\""));
  // A typed "READ" would be accepted and lowered, but the file must already hold the kept form,
  // and with the right JSON type: a rating in quotes or a number among the tags is refused.
  for (const std::string& odd :
       {start + ",\"status\":\"READ\"}", start + ",\"rating\":9}", start + ",\"rating\":\"4\"}",
        start + ",\"colour\":\"red\"}", start + ",\"wanted\":\"yes\"}",
        start + ",\"tags\":[\"a\",1]}"}) {
    catalogue_.strayExtras.clear();
    EXPECT_EQ(attachExtras(odd + "\n", catalogue_), 1) << odd;
    // A refused line must leave no empty or half-filled extras behind.
    EXPECT_EQ(catalogue_.extras[0], nullptr) << odd;
  }
}

TEST_F(AttachTest, EveryExtraComesBackFromTheFile) {
  BookExtras& all = extrasFor(catalogue_, 2);
  const char* values[kExtraFieldCount] = {"abandoned", "yes", "Ana \"A\" \\ \xc3\xb1", "2026-01-02",
                                          "Study 2", "Dune", "2.5", "080442957X", "4",
                                          "sf, classic", "line\none\ttab", "2025-12-31",
                                          "2026-02-03", "-50"};
  for (int i = 0; i < kExtraFieldCount; ++i) all.values[i] = values[i];
  const std::string image = saved();
  EXPECT_EQ(std::count(image.begin(), image.end(), '\n'), 1) << "one line a book";
  Catalogue again;
  for (int slot = 0; slot < 3; ++slot) {
    *makeBook(again, slot) = *catalogue_.books[slot];
    again.count = slot + 1;
  }
  EXPECT_EQ(attachExtras(image, again), 0);
  ASSERT_NE(extrasOf(again, 2), nullptr);
  EXPECT_EQ(extrasOf(again, 2)->values, all.values);
  EXPECT_EQ(extrasOf(again, 0), nullptr);
}

}  // namespace
}  // namespace quillmere
