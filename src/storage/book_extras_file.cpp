/*
 * Turns the lines of the extras file into the books' extras and back. Reading parses each line on
 * its own, then ties it to a loaded book by number and fingerprint; a line that fails either step
 * is carried in the catalogue as plain text. Writing makes fresh lines from the books as they now
 * stand and appends the carried text, so what could not be understood or placed goes back out.
 * valueText and jsonOf are the two directions of one mapping and have to change together.
 */
#include "storage/book_extras_file.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>
#include <vector>

#include "storage/extras_file_text.h"
#include "storage/record_format.h"

namespace quillmere {

namespace {

using Json = nlohmann::ordered_json;  // keeps "book" and "fingerprint" first

struct ExtrasLine {
  std::int32_t number = 0;
  std::uint64_t fingerprint = 0;
  BookExtras extras;
};

// Pads to the 16 digits that parseLine insists on, since to_chars writes neither leading zeros nor
// a terminator. For 0x1f it writes two characters, so 14 zeros go in front.
std::string hexOf(std::uint64_t value) {
  char text[17];
  const auto end = std::to_chars(text, text + 16, value, 16).ptr;
  return std::string(static_cast<std::size_t>(16 - (end - text)), '0') + std::string(text, end);
}

// A value as the field keeps it, from its JSON form.
std::optional<std::string> valueText(ExtraField field, const Json& value) {
  std::string text;
  switch (kindOf(field)) {
    case ExtraKind::kText:
      if (!value.is_string()) return std::nullopt;
      text = value.get<std::string>();
      break;
    case ExtraKind::kYes:
      if (!value.is_boolean()) return std::nullopt;
      text = value.get<bool>() ? "yes" : "";
      break;
    case ExtraKind::kNumber:
      if (!value.is_number_integer()) return std::nullopt;
      text = std::to_string(value.get<std::int64_t>());
      break;
    // The items are joined into one text, so ["sf","classic"] becomes "sf, classic"; a single item
    // that is not a string rejects the whole value.
    case ExtraKind::kList:
      if (!value.is_array()) return std::nullopt;
      for (const Json& item : value) {
        if (!item.is_string()) return std::nullopt;
        if (!text.empty()) text += ", ";
        text += item.get<std::string>();
      }
      break;
  }
  std::string problem;
  // A list is exempt from the comparison below, so its checked form may differ from the joined
  // text. For the other kinds a difference rejects the value, and with it the line.
  std::optional<std::string> kept = checkedExtra(field, text, problem);
  // A value this program would not have written is not quietly changed.
  if (!kept || (kindOf(field) != ExtraKind::kList && *kept != text)) return std::nullopt;
  return kept;
}

// All or nothing: one bad value, unknown key or missing tie to a book gives nullopt, and
// attachExtras then keeps the line's own text rather than part of its content.
std::optional<ExtrasLine> parseLine(std::string_view line) {
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so is caught by the next test.
  const Json object = Json::parse(line, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  ExtrasLine parsed;
  bool hasNumber = false, hasFingerprint = false;
  for (const auto& [key, value] : object.items()) {
    if (key == "book") {
      if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
          value.get<std::int64_t>() > kMaxBooks) {
        return std::nullopt;
      }
      parsed.number = static_cast<std::int32_t>(value.get<std::int64_t>());
      hasNumber = true;
    } else if (key == "fingerprint") {
      if (!value.is_string()) return std::nullopt;
      const std::string hex = value.get<std::string>();
      const auto [end, error] =
          std::from_chars(hex.data(), hex.data() + hex.size(), parsed.fingerprint, 16);
      // from_chars stops at the first character that is not a hex digit and still reports success,
      // so `end` must be checked too: "12g4" would otherwise pass as 0x12.
      if (hex.size() != 16 || error != std::errc() || end != hex.data() + hex.size()) {
        return std::nullopt;
      }
      hasFingerprint = true;
    } else if (const std::optional<ExtraField> field = extraFieldNamed(key)) {
      std::optional<std::string> text = valueText(*field, value);
      if (!text) return std::nullopt;
      parsed.extras[*field] = std::move(*text);
    } else {
      return std::nullopt;  // a field this program does not know: kept whole
    }
  }
  if (!hasNumber || !hasFingerprint) return std::nullopt;
  return parsed;
}

Json jsonOf(ExtraField field, const std::string& value) {
  switch (kindOf(field)) {
    case ExtraKind::kYes: return value == "yes";
    // std::stoi throws on text that is not a number within int's range, so the stored value has to
    // be one.
    case ExtraKind::kNumber: return std::stoi(value);
    case ExtraKind::kList: return tagsOf(value);
    case ExtraKind::kText: break;
  }
  return value;
}

}  // namespace

// The hash covers the whole encoded record, so editing a book changes its fingerprint. The
// multiplication is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
std::uint64_t fingerprintOf(const Book& book) {
  unsigned char image[kBookRecordSize];
  encodeBook(book, image);
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : image) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

int attachExtras(std::string_view text, Catalogue& catalogue) {
  // These views point into the caller's text, which must outlive the call; strays are copied into
  // strings of their own. `lines`, `parsed` and `placed` share one index.
  std::vector<std::string_view> lines;
  std::vector<std::optional<ExtrasLine>> parsed;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
      lines.push_back(line);
      parsed.push_back(parseLine(line));
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  std::vector<std::uint64_t> fingerprints(static_cast<std::size_t>(catalogue.count));
  for (std::int32_t slot = 0; slot < catalogue.count; ++slot) {
    fingerprints[slot] = fingerprintOf(*catalogue.books[slot]);
  }
  std::vector<bool> taken(static_cast<std::size_t>(catalogue.count), false);
  std::vector<bool> placed(lines.size(), false);
  // Moves the extras out of the parsed line, so a line may be placed only once; its number and
  // fingerprint stay readable. `taken` keeps a second line from overwriting what a book was given.
  const auto place = [&](std::size_t line, std::int32_t slot) {
    extrasFor(catalogue, slot) = std::move(parsed[line]->extras);
    taken[slot] = true;
    placed[line] = true;
  };
  // First the lines whose book is where it was, then those whose book has
  // moved: the one book with that fingerprint.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!parsed[i]) continue;
    const std::int32_t slot = parsed[i]->number - 1;
    // A number may be valid and still lie beyond this catalogue, so the count is tested before the
    // slot is used as an index.
    if (slot < catalogue.count && !taken[slot] && fingerprints[slot] == parsed[i]->fingerprint) {
      place(i, slot);
    }
  }
  // This pass has to wait for the first to finish, or a line with an outdated number could take a
  // book that a later line names correctly. A line for book 3 whose book is now number 2 fails
  // above and is placed here in slot 1.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!parsed[i] || placed[i]) continue;
    std::int32_t found = -1;
    int matches = 0;
    for (std::int32_t slot = 0; slot < catalogue.count; ++slot) {
      if (fingerprints[slot] == parsed[i]->fingerprint) {
        found = slot;
        ++matches;
      }
    }
    // Taken slots are counted as matches too: of two identical records neither is chosen, even
    // when one already has its extras, and the line becomes a stray.
    if (matches == 1 && !taken[found]) place(i, found);
  }
  int strays = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (placed[i]) continue;
    catalogue.strayExtras.emplace_back(lines[i]);
    ++strays;
  }
  return strays;
}

ExtrasReport readExtrasFile(const std::string& path, Catalogue& catalogue) {
  ExtrasReport report;
  std::string text;
  switch (readCurrentExtrasText(path, text)) {
    case ExtrasText::kMissing:
      return report;
    case ExtrasText::kUnreadable:
      report.outcome = ExtrasOutcome::kUnreadable;
      // errno has to be read before any other call that might change it.
      report.error = errno;
      catalogue.extrasLeftAlone = true;
      return report;
    case ExtrasText::kRead:
      break;
  }
  report.outcome = ExtrasOutcome::kRead;
  attachExtras(text, catalogue);
  return report;
}

std::string extrasImage(const Catalogue& catalogue) {
  std::string image;
  for (std::int32_t slot = 0; slot < catalogue.count; ++slot) {
    const BookExtras* extras = extrasOf(catalogue, slot);
    if (extras == nullptr) continue;
    Json line;
    // Number and fingerprint are worked out anew from the current slot and record, so a book that
    // was moved or edited after loading is written with a tie that matches it again.
    line["book"] = slot + 1;
    line["fingerprint"] = hexOf(fingerprintOf(*catalogue.books[slot]));
    for (const ExtraFieldName& row : kExtraFields) {
      const std::string& value = (*extras)[row.field];
      // Empty fields are left out, so a yes/no field appears only as true.
      if (!value.empty()) line[std::string(row.name)] = jsonOf(row.field, value);
    }
    // Values were checked as UTF-8 when set; a stray byte is still no
    // reason to lose the rest.
    image += line.dump(-1, ' ', false, Json::error_handler_t::replace);
    image += '\n';
  }
  for (const std::string& stray : catalogue.strayExtras) {
    image += stray;
    image += '\n';
  }
  return image;
}

}  // namespace quillmere
