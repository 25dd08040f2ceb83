#include "listing/book_json.h"

#include <utf8proc.h>

#include <iterator>
#include <optional>
#include <string_view>

#include "catalogue/catalogue.h"
#include "listing/field_values.h"
#include "listing/output_room.h"
#include "listing/shown_text.h"
#include "matching/text_folding.h"

namespace quillmere {

namespace {

// A text for JSON, which holds only valid UTF-8: a text that is not gets
// its stray bytes as \xNN and its backslashes doubled.
std::string withStrayBytesShown(std::string_view text) {
  std::string out;
  eachCharacter(
      text,
      [&](std::string_view character, utf8proc_int32_t) {
        out += character == "\\" ? "\\\\" : std::string(character);
      },
      [&](utf8proc_uint8_t byte) {
        static const char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      });
  return out;
}

// A JSON string of valid UTF-8 (RFC 8259): quotes, backslashes and
// control characters escaped, the rest as it is; at most six bytes a
// byte. Written here rather than by nlohmann-json, which would build a
// value and a serializer for each text: three quarters of the time of a
// listing.
void putJsonString(Room& room, std::string_view text) {
  room.put('"');
  // Most texts need no escape; the check has no early exit, so that the
  // compiler does it many bytes at a time.
  unsigned char escapes = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    escapes |= static_cast<unsigned char>((byte < 0x20) | (byte == '"') | (byte == '\\'));
  }
  if (escapes == 0) {
    room.put(text);
    room.put('"');
    return;
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      room.put(c);
      continue;
    }
    switch (byte) {
      case '"': room.put("\\\""); break;
      case '\\': room.put("\\\\"); break;
      case '\n': room.put("\\n"); break;
      case '\t': room.put("\\t"); break;
      case '\r': room.put("\\r"); break;
      case '\b': room.put("\\b"); break;
      case '\f': room.put("\\f"); break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        room.put("\\u00");
        room.put(kHex[byte >> 4]);
        room.put(kHex[byte & 15]);
      }
    }
  }
  room.put('"');
}

// An extra's value in JSON: yes as true, a rating as a number, tags as a
// list of texts, null when not set.
void putJsonExtra(Room& room, BookField field, std::string_view value) {
  if (value.empty()) {
    room.put("null");
    return;
  }
  switch (kindOf(*extraField(field))) {
    case ExtraKind::kYes: room.put("true"); return;
    case ExtraKind::kNumber: room.put(value); return;
    case ExtraKind::kList: {
      room.put('[');
      bool first = true;
      for (const std::string& tag : tagsOf(value)) {
        if (!first) room.put(',');
        first = false;
        putJsonString(room, tag);
      }
      room.put(']');
      return;
    }
    case ExtraKind::kText: break;
  }
  putJsonString(room, value);
}

// How the objects of a JSON listing are written: on one line, or with
// each member on a line of its own indented by `indent` (the objects of an
// array). Each member's start (",\n    \"title\": ") is made once.
// `fields` is never empty.
class JsonBooks {
 public:
  // With `setExtras`, each book's extras that are set follow `fields`.
  JsonBooks(const std::vector<BookField>& fields, std::string_view indent, bool setExtras)
      : fields_(fields) {
    const auto startOf = [&](std::string_view name, bool first) {
      std::string start = first ? "{" : ",";
      if (!indent.empty()) {
        start += '\n';
        start += indent;
        start += "  ";
      }
      start += '"';
      start += name;
      start += indent.empty() ? "\":" : "\": ";
      return start;
    };
    for (std::size_t c = 0; c <= fields.size(); ++c) {
      starts_.push_back(startOf(c < fields.size() ? nameOf(fields[c]) : "escaped", c == 0));
      texts_.push_back(c < fields.size() ? bookText(fields[c]) : std::nullopt);
    }
    if (setExtras) {
      for (const ExtraFieldName& row : kExtraFields) {
        extraStarts_.push_back(startOf(row.name, false));
      }
    }
    if (!indent.empty()) {
      end_ += '\n';
      end_ += indent;
    }
    end_ += '}';
    comma_ = indent.empty() ? "," : ", ";
  }

  // The most room one object can take.
  std::size_t most() const {
    std::size_t most = end_.size() + 64;  // "escaped" naming every text
    for (std::size_t c = 0; c <= fields_.size(); ++c) {
      most += starts_[c].size() + (c < fields_.size() ? mostFor(fields_[c], 6) : 0);
    }
    for (std::size_t e = 0; e < extraStarts_.size(); ++e) {
      most += extraStarts_[e].size() + mostFor(fieldOf(kExtraFields[e].field), 6);
    }
    return most;
  }

  void put(Room& room, const Book& book, std::int32_t index) const {
    std::string_view escaped[std::size(kBookTexts)];
    std::size_t escapedCount = 0;
    for (std::size_t c = 0; c < fields_.size(); ++c) {
      room.put(starts_[c]);
      if (!texts_[c] && !isNumberField(fields_[c])) {
        putJsonExtra(room, fields_[c], extraValue(index, fields_[c]));
      } else if (!texts_[c]) {
        room.putNumber(numberOf(book, index, fields_[c]));
      } else if (const std::string_view stored = storedText(book, *texts_[c]); validUtf8(stored)) {
        putJsonString(room, stored);
      } else {
        putJsonString(room, withStrayBytesShown(stored));
        if (escapedCount < std::size(escaped)) escaped[escapedCount++] = nameOf(fields_[c]);
      }
    }
    for (std::size_t e = 0; e < extraStarts_.size(); ++e) {
      const BookField field = fieldOf(kExtraFields[e].field);
      if (const std::string_view value = extraValue(index, field); !value.empty()) {
        room.put(extraStarts_[e]);
        putJsonExtra(room, field, value);
      }
    }
    if (escapedCount > 0) {
      room.put(starts_.back());
      room.put('[');
      for (std::size_t i = 0; i < escapedCount; ++i) {
        if (i != 0) room.put(comma_);
        putJsonString(room, escaped[i]);
      }
      room.put(']');
    }
    room.put(end_);
  }

 private:
  const std::vector<BookField>& fields_;
  std::vector<std::string> starts_;  // each field's, then "escaped"'s
  std::vector<std::string> extraStarts_;  // each extra's, when those set are written
  std::vector<std::optional<BookText>> texts_;
  std::string end_;
  std::string_view comma_;
};

}  // namespace

void writeJson(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
               bool setExtras, std::string& out) {
  if (slots.empty()) {
    out += "[]\n";
    return;
  }
  const JsonBooks books(fields, "  ", setExtras);
  Room room(8 + slots.size() * (8 + books.most()));
  room.put("[\n");
  const Catalogue& catalogue = theCatalogue();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    room.put("  ");
    books.put(room, *catalogue.books[slots[i]], slots[i]);
    room.put(i + 1 < slots.size() ? ",\n" : "\n");
  }
  room.put("]\n");
  out += room.text();
}

void writeJsonLines(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
                    bool setExtras, std::string& out) {
  const JsonBooks books(fields, "", setExtras);
  Room room(slots.size() * (1 + books.most()));
  const Catalogue& catalogue = theCatalogue();
  for (std::int32_t index : slots) {
    books.put(room, *catalogue.books[index], index);
    room.put('\n');
  }
  out += room.text();
}

}  // namespace quillmere
