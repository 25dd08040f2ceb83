#ifndef QUILLMERE_CSV_SERVICE_TEXT_H_
#define QUILLMERE_CSV_SERVICE_TEXT_H_

#include <iconv.h>

#include <string>
#include <vector>

namespace quillmere::csv {

// Makes the texts of a service's export UTF-8, a row at a time. A file
// whose first bytes that are not ASCII are not UTF-8 either is taken for
// Windows-1252 (Latin-1 with more letters), as older spreadsheets and
// services save it, and read so from there on; every row before was
// ASCII, which reads the same. In a file that has shown UTF-8, a byte
// that is not is a stray one, and becomes U+FFFD. This program's own
// export is never given to it: its texts are bytes, kept as they are.
class ServiceText {
 public:
  enum class Mended { kNothing, kFromWindows1252, kStrayBytes };

  ServiceText() = default;
  ~ServiceText();
  ServiceText(const ServiceText&) = delete;
  ServiceText& operator=(const ServiceText&) = delete;

  // Makes the fields UTF-8; says whether anything had to be changed.
  Mended mend(std::vector<std::string>& fields);
  // The file has been found to be Windows-1252.
  bool windows1252() const { return windows1252_; }

 private:
  std::string fromWindows1252(const std::string& text);

  bool sawUtf8_ = false;  // a character of two bytes or more, valid
  bool windows1252_ = false;
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_SERVICE_TEXT_H_
