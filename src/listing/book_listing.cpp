/*
 * Hands the slots to the writer of the chosen format, translating `fieldsChosen` into what each
 * writer needs to know about extras.
 */
#include "listing/book_listing.h"

#include "catalogue/book_extras.h"
#include "listing/book_delimited.h"
#include "listing/book_json.h"
#include "listing/book_records.h"
#include "listing/book_table.h"

namespace quillmere {

void writeListing(const std::vector<std::int32_t>& slots, const ListingForm& form,
                  std::string& out) {
  const std::vector<BookField>& fields = form.fields;
  const bool every = !form.fieldsChosen;
  switch (form.format) {
    case ListingFormat::kRecords:
      writeRecords(slots, fields, every, form.terminal, out);
      return;
    // A CSV header is shared by all rows, so extras become fixed columns whether or not a book has
    // them, added to a copy because `form` is const. The JSON and record writers take `every`
    // instead and decide book by book.
    case ListingFormat::kCsv: {
      // As export writes it: every extra after the record's own fields.
      std::vector<BookField> columns = fields;
      if (every) {
        for (const ExtraFieldName& row : kExtraFields) columns.push_back(fieldOf(row.field));
      }
      writeCsv(slots, columns, out);
      return;
    }
    case ListingFormat::kTsv:
      writeTsv(slots, fields, out);
      return;
    case ListingFormat::kJson:
      writeJson(slots, fields, every, out);
      return;
    case ListingFormat::kJsonLines:
      writeJsonLines(slots, fields, every, out);
      return;
    // Takes `fieldsChosen` itself, the opposite of `every`.
    case ListingFormat::kTable:
      writeTable(slots, fields, form.fieldsChosen, form.columns, out);
      return;
  }
}

}  // namespace quillmere
