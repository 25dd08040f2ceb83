#ifndef QUILLMERE_CSV_CSV_SOURCE_H_
#define QUILLMERE_CSV_CSV_SOURCE_H_

#include <iconv.h>

#include <string>
#include <string_view>

namespace quillmere::csv {

// A CSV file's text as UTF-8, read a piece at a time: a leading UTF-8 byte
// order mark is dropped, and a file that begins with a UTF-16 byte order
// mark (as spreadsheets save "Unicode text") is converted.
class CsvSource {
 public:
  explicit CsvSource(int fd) : fd_(fd) {}
  ~CsvSource();
  CsvSource(const CsvSource&) = delete;
  CsvSource& operator=(const CsvSource&) = delete;

  // The next piece of text; false at the end or on an error (error()).
  bool next(std::string& piece);

  // "UTF-8", "UTF-16LE" or "UTF-16BE", once the first piece is read.
  std::string_view encoding() const { return encoding_; }
  // Why reading stopped early, in words; empty at a plain end.
  const std::string& error() const { return error_; }

 private:
  bool readMore();
  bool convert(std::string& piece, bool atEnd);

  int fd_;
  bool started_ = false;
  bool ended_ = false;
  std::string_view encoding_ = "UTF-8";
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  std::string raw_;  // bytes read and not yet handed on
  std::size_t before_ = 0;  // the file's bytes before raw_'s first
  std::string error_;
};

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_CSV_SOURCE_H_
