#ifndef QUILLMERE_CSV_SERVICE_TEXT_H_
#define QUILLMERE_CSV_SERVICE_TEXT_H_

#include <iconv.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quillmere::csv {

// Makes the texts of a service's export UTF-8, a field at a time: one
// stray byte in one column says nothing of the others. A field that is
// UTF-8 is taken as it is. A field that is not is read as Windows-1252
// (Latin-1 with more letters), as older spreadsheets and services save
// text, where each of its bytes beyond ASCII reads as a letter, or as
// punctuation, a symbol or a space; where one reads as a control
// character or as none, or the field holds UTF-8 besides, each byte of it
// that begins no UTF-8 character becomes U+FFFD. This program's own export is never given to it: its texts are
// bytes, kept as they are.
class ServiceText {
 public:
  // The fields that were not UTF-8, by their place in the row.
  struct Mended {
    std::vector<std::size_t> fromWindows1252;
    std::vector<std::size_t> strayBytes;  // became U+FFFD
    bool any() const { return !fromWindows1252.empty() || !strayBytes.empty(); }
  };

  ServiceText() = default;
  ~ServiceText();
  ServiceText(const ServiceText&) = delete;
  ServiceText& operator=(const ServiceText&) = delete;

  // Makes the fields UTF-8; says which had to be changed, and how.
  Mended mend(std::vector<std::string>& fields);

 private:
  // The character a byte beyond ASCII stands for in Windows-1252, as
  // UTF-8, or nothing where it stands for none.
  bool windows1252(unsigned char byte, std::string& character);
  // The Windows-1252 reading of `text`, when it reads as text.
  bool readAsWindows1252(const std::string& text, std::string& out);

  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_SERVICE_TEXT_H_
