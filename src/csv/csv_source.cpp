#include "csv/csv_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/interrupted.h"

namespace quillmere::csv {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

}  // namespace

CsvSource::~CsvSource() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter_);
}

// Appends the next bytes of the file to raw_; false at its end. They are
// read straight into raw_'s room, never into a buffer on the stack: a
// stack that has to grow once memory has run out ends the program by
// SIGSEGV, where running out of room in raw_ is a std::bad_alloc that
// the command says in words.
bool CsvSource::readMore() {
  const std::size_t had = raw_.size();
  raw_.resize(had + kChunk);
  const ssize_t n = retryInterrupted([&] { return ::read(fd_, raw_.data() + had, kChunk); });
  raw_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  if (n < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return n > 0;
}

// Converts what raw_ holds from UTF-16 into `piece`, keeping a character
// cut off at the end of the bytes read for the next time.
bool CsvSource::convert(std::string& piece, bool atEnd) {
  piece.resize(raw_.size() * 2 + 16);  // UTF-16 takes at most 3 bytes of UTF-8 per 2
  char* in = raw_.data();
  std::size_t inLeft = raw_.size();
  char* out = piece.data();
  std::size_t outLeft = piece.size();
  const std::size_t done = ::iconv(converter_, &in, &inLeft, &out, &outLeft);
  piece.resize(piece.size() - outLeft);
  if (done == static_cast<std::size_t>(-1) && (errno == EILSEQ || (errno == EINVAL && atEnd))) {
    // Counted from 1, as cmp counts.
    error_ = "not valid " + std::string(encoding_) + " at byte " +
             std::to_string(before_ + (in - raw_.data()) + 1);
    return false;
  }
  before_ += raw_.size() - inLeft;
  raw_.erase(0, raw_.size() - inLeft);
  return true;
}

bool CsvSource::next(std::string& piece) {
  piece.clear();
  if (ended_ || !error_.empty()) return false;
  if (!started_) {
    // Enough of the start to see a byte order mark.
    while (raw_.size() < kUtf8Mark.size() && readMore()) {
    }
    if (!error_.empty()) return false;
    started_ = true;
    if (std::string_view(raw_).substr(0, 3) == kUtf8Mark) {
      raw_.erase(0, 3);
    } else if (std::string_view(raw_).substr(0, 2) == kUtf16LeMark ||
               std::string_view(raw_).substr(0, 2) == kUtf16BeMark) {
      encoding_ = raw_[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
      raw_.erase(0, 2);
      before_ = 2;
      converter_ = ::iconv_open("UTF-8", std::string(encoding_).c_str());
      if (converter_ == reinterpret_cast<iconv_t>(-1)) {
        error_ = "cannot convert " + std::string(encoding_) + ": " + std::strerror(errno);
        return false;
      }
    }
    if (!raw_.empty()) {
      if (converter_ == reinterpret_cast<iconv_t>(-1)) {
        piece.swap(raw_);
        return true;
      }
      return convert(piece, false);
    }
  }
  const bool more = readMore();
  if (!error_.empty()) return false;
  if (!more) ended_ = true;
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    piece.swap(raw_);
    raw_.clear();
    return more;
  }
  return convert(piece, !more) && (more || !piece.empty());
}

}  // namespace quillmere::csv
