#include "csv/librarything_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace quillmere::csv {

namespace {

using Json = nlohmann::ordered_json;  // keeps the books in the file's order

// The export's keys, and the names its CSV gives them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kNamed = {{
    {"title", "Title"},
    {"primaryauthor", "Primary Author"},
    {"publication", "Publication"},
    {"date", "Date"},
    {"pages", "Page Count"},
    {"tags", "Tags"},
    {"subject", "Subjects"},
    {"originalisbn", "ISBN"},
    {"isbn", "ISBNs"},  // an object of the book's ISBNs, "0": ISBN-10, "2": ISBN-13
    {"collections", "Collections"},
    {"entrydate", "Entry Date"},
}};

// A list's items as one text: "a, b" or "a | b".
std::string joined(const Json& list, std::string_view separator) {
  std::string out;
  const auto add = [&](const Json& item) {
    std::string text;
    if (item.is_string()) {
      text = item.get<std::string>();
    } else if (item.is_array() || item.is_object()) {
      text = joined(item, " -- ");  // a subject heading's parts
    } else if (!item.is_null()) {
      text = item.dump();
    }
    if (text.empty()) return;
    if (!out.empty()) out += separator;
    out += text;
  };
  if (list.is_array() || list.is_object()) {
    for (const Json& item : list) add(item);
  } else {
    add(list);
  }
  return out;
}

// A value as a cell: a string as it is, a list (or the ISBNs' object)
// joined as the CSV writes it, anything else as JSON text.
std::string cellOf(std::string_view key, const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (key == "subject") return joined(value, " | ");
  if (value.is_array() || key == "isbn") return joined(value, ", ");
  return value.dump();
}

std::string nameOf(const std::string& key) {
  for (const auto& [own, name] : kNamed) {
    if (key == own) return std::string(name);
  }
  return key;
}

}  // namespace

bool looksLikeJson(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

JsonTable libraryThingJsonTable(std::string_view text) {
  JsonTable table;
  const Json all = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (all.is_discarded()) {
    table.problem = "not valid JSON, and no CSV either";
    return table;
  }
  if (!all.is_object()) {
    table.problem = "JSON that is not an object of books keyed by their ids";
    return table;
  }
  // The columns: the named ones first, then the others as they come.
  std::vector<std::string> keys;
  for (const auto& [key, name] : kNamed) keys.emplace_back(key);
  for (const auto& [id, book] : all.items()) {
    if (!book.is_object()) {
      table.problem = "the value of \"" + id + "\" is not a book (a JSON object)";
      return table;
    }
    for (const auto& [key, value] : book.items()) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  CsvRow header{1, {}};
  for (const std::string& key : keys) header.fields.push_back(nameOf(key));
  table.rows.push_back(std::move(header));
  int number = 0;
  for (const auto& [id, book] : all.items()) {
    CsvRow row{++number, {}};
    for (const std::string& key : keys) {
      const auto value = book.find(key);
      row.fields.push_back(value == book.end() ? std::string() : cellOf(key, *value));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace quillmere::csv
