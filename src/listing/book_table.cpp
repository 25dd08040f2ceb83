#include "listing/book_table.h"

#include <langinfo.h>
#include <locale.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "catalogue/ascii_case.h"
#include "listing/field_values.h"
#include "listing/shown_text.h"

namespace quillmere {

namespace {

// What marks a cut text: "…" where the user's locale is UTF-8, "..."
// elsewhere. A locale that is named but not installed is judged by its
// name.
std::string_view cutMark() {
  static const bool utf8 = [] {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') break;
    }
    if (name == nullptr || *name == '\0') return false;  // C, which is ASCII
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, locale_t{})) {
      const bool isUtf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
      ::freelocale(locale);
      return isUtf8;
    }
    const std::string lower = asciiLowered(name);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }();
  return utf8 ? "\u2026" : "...";
}

// `cell` cut at a character boundary, with the cut mark, to at most
// `width`.
Cell cutTo(const Cell& cell, std::size_t width) {
  if (cell.width <= width) return cell;
  const std::string_view mark = cutMark();
  const std::size_t markWidth = mark == "..." ? 3 : 1;
  Cell cut;
  bool full = false;
  eachCharacter(
      cell.text,
      [&](std::string_view character, utf8proc_int32_t codepoint) {
        const auto w = static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codepoint)));
        full = full || cut.width + w + markWidth > width;  // room is left for the mark
        if (full) return;
        cut.text += character;
        cut.width += w;
      },
      [](utf8proc_uint8_t) {});
  cut.text += mark;
  cut.width += markWidth;
  return cut;
}

struct Column {
  BookField field;
  std::size_t width = 0;
};

constexpr std::size_t kGap = 2;

// Narrows the text columns, the widest first, down to kNarrowest each,
// until the table fits in `limit` columns or can give no more.
void squeeze(std::vector<Column>& columns, std::size_t limit) {
  constexpr std::size_t kNarrowest = 6;
  std::size_t total = kGap * (columns.size() - 1);
  for (const Column& column : columns) total += column.width;
  while (total > limit) {
    Column* widest = nullptr;
    for (Column& column : columns) {
      if (!isNumberField(column.field) && column.width > kNarrowest &&
          (!widest || column.width > widest->width)) {
        widest = &column;
      }
    }
    if (widest == nullptr) break;
    --widest->width;
    --total;
  }
}

// At a terminal too narrow for every column, the less needed ones go
// before the title is cut to fewer than kTitleRoom columns.
void dropForTitle(std::vector<Column>& columns, std::size_t limit) {
  constexpr std::size_t kTitleRoom = 20;
  constexpr BookField kLeastNeeded[] = {BookField::kEdition, BookField::kPages, BookField::kGenre,
                                        BookField::kPublisher};
  const auto titleWidth = [](const std::vector<Column>& of) -> std::optional<std::size_t> {
    for (const Column& column : of) {
      if (column.field == BookField::kTitle) return column.width;
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> natural = titleWidth(columns);
  if (!natural) return;
  for (BookField field : kLeastNeeded) {
    std::vector<Column> squeezed = columns;
    squeeze(squeezed, limit);
    if (*titleWidth(squeezed) >= std::min(kTitleRoom, *natural)) return;
    std::erase_if(columns, [field](const Column& column) { return column.field == field; });
  }
}

}  // namespace

void writeTable(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
                bool fieldsChosen, std::size_t width, std::string& out) {
  std::vector<Column> columns;
  for (BookField field : fields) {
    columns.push_back({field, shown(headingOf(field)).width});
  }
  std::vector<std::vector<Cell>> rows;
  for (std::int32_t index : slots) {
    std::vector<Cell> row;
    for (std::size_t c = 0; c < fields.size(); ++c) {
      row.push_back(shown(valueOf(index, fields[c])));
      columns[c].width = std::max(columns[c].width, row.back().width);
    }
    rows.push_back(std::move(row));
  }
  if (width != 0) {
    if (!fieldsChosen) dropForTitle(columns, width);
    squeeze(columns, width);
  }
  // Each column's place among the fields, since some may have been dropped.
  std::vector<std::size_t> places;
  for (const Column& column : columns) {
    places.push_back(static_cast<std::size_t>(
        std::find(fields.begin(), fields.end(), column.field) - fields.begin()));
  }
  const auto line = [&](const std::vector<Cell>& cells) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Cell cell = cutTo(cells[places[c]], columns[c].width);
      const std::string pad(columns[c].width - cell.width, ' ');
      if (c != 0) out.append(kGap, ' ');
      if (isNumberField(columns[c].field)) {
        out += pad + cell.text;  // numbers to the right
      } else {
        out += cell.text;
        if (c + 1 < columns.size()) out += pad;
      }
    }
    out += "\n";
  };
  std::vector<Cell> headings;
  for (BookField field : fields) headings.push_back(shown(headingOf(field)));
  line(headings);
  for (const auto& row : rows) line(row);
}

}  // namespace quillmere
