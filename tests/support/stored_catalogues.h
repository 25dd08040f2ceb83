/*
 * Provides sample books, their file image and listing, and builders for sessions that start with a
 * stored catalogue. The image and the expected listing come from the same StoredBook constants, so
 * a changed book changes both.
 */
#ifndef QUILLMERE_TESTS_SUPPORT_STORED_CATALOGUES_H_
#define QUILLMERE_TESTS_SUPPORT_STORED_CATALOGUES_H_

#include <sys/stat.h>

#include <string>

#include "support/catalogue_image.h"
#include "support/dialogue_text.h"
#include "support/program_session.h"

namespace quillmere::testing {

// Books, files and sessions shared by the tests of loading and saving.
inline const std::string kLoaded = "Success reading CATALOGUE data.\n\n";
inline const std::string kSaved = "Succes writing CATALOGUE data.\n\n";
inline const std::string kEnd = kMenu + kPick;
inline constexpr uid_t kNobody = 65534;

inline const StoredBook kDune{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};
inline const StoredBook kEmma{"Emma", "Jane Austen", "John Murray", "Novel", 1815, 1, 474};
inline const std::string kTwo = fileImage({kDune, kEmma});

inline std::string listed(int number, const StoredBook& b) {
  return shown(number, {b.title, b.author, b.publisher, b.genre, std::to_string(b.copyright),
                        std::to_string(b.edition), std::to_string(b.pages)}) +
         "\n";
}
// Numbered from 1 in the order kTwo stores the books; the two must stay in step.
inline const std::string kTwoListed = listed(1, kDune) + listed(2, kEmma);

// Turns the numeric fields into decimal text, so kDune ends in "1965", "1", "412".
inline TypedBook typedOf(const StoredBook& b) {
  return {b.title, b.author, b.publisher, b.genre, std::to_string(b.copyright),
          std::to_string(b.edition), std::to_string(b.pages)};
}

inline Session withFile(std::string input, std::string catalogue) {
  Session s = script(std::move(input));
  s.catalogue = std::move(catalogue);
  return s;
}

// Works on its own copy of the session and replaces any prepare it already had. The modes are
// captured by value because the lambda runs only later, when the session starts.
inline Session asNobody(Session s, mode_t fileMode, mode_t directoryMode = 0777) {
  s.user = kNobody;
  s.prepare = [fileMode, directoryMode](const std::string& dir) {
    ::chmod((dir + "/CATALOGUE").c_str(), fileMode);
    ::chmod(dir.c_str(), directoryMode);
  };
  return s;
}

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_STORED_CATALOGUES_H_
