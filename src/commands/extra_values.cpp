/*
 * Checks text given for an extra, gives the date a new book is stamped with, and stops changes to
 * extras when the file that keeps them could not be read.
 */
#include "commands/extra_values.h"

#include <utf8proc.h>

#include <ctime>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "matching/text_folding.h"

namespace quillmere::commands {

std::optional<std::string> extraFromText(ExtraField field, std::string_view text,
                                         std::string& problem) {
  const std::string name(nameOf(field));
  // Checked before the field's own rules, and reported without quoting the text, which is not
  // valid to show.
  if (!validUtf8(text)) {
    problem = name + ": not valid UTF-8";
    return std::nullopt;
  }
  std::string why;
  std::optional<std::string> value = checkedExtra(field, text, why);
  if (!value) problem = name + ": " + why + " (not \"" + inCaretNotation(text) + "\")";
  return value;
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "";
  // Ten characters and the terminator fit in 16 bytes; if the local time cannot be had, the result
  // is an empty string.
  if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

bool extrasCanChange() {
  if (!theCatalogue().extrasLeftAlone) return true;
  complain("the books' extras file beside CATALOGUE cannot be read, so no extra can be "
           "changed; nothing was changed (quillmere check says why)");
  return false;
}

}  // namespace quillmere::commands
