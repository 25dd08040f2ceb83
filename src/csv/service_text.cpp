/*
 * Makes each row's fields UTF-8 in one of three ways: unchanged, converted from Windows-1252, or
 * with stray bytes replaced. mend picks the way from a scan of the whole row and two flags that
 * outlast the call, so one object must be given the rows of one file in order. Once Windows-1252
 * is chosen, later rows are converted without a scan.
 */
#include "csv/service_text.h"

#include <utf8proc.h>

#include <cerrno>

namespace quillmere::csv {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// What a text holds: whether it is UTF-8, and whether it has a character
// beyond ASCII.
struct Scan {
  bool valid = true;
  bool beyondAscii = false;
};

// Stops at the first invalid byte, so beyondAscii then tells only of the text before it; mend
// counts it only for a valid field.
Scan scan(const std::string& text) {
  Scan found;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    utf8proc_int32_t character;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &character);
    if (n < 0) {
      found.valid = false;
      return found;
    }
    found.beyondAscii = true;
    at += static_cast<std::size_t>(n);
  }
  return found;
}

// The text with each byte that does not begin a UTF-8 character made U+FFFD.
std::string withStrayBytesReplaced(const std::string& text) {
  std::string out;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t character;
    const utf8proc_ssize_t n =
        bytes[at] < 0x80 ? 1
                         : utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &character);
    if (n < 0) {
      out += kReplacement;
      // Going on by a single byte keeps what follows: E9 74 becomes U+FFFD and then t.
      ++at;
    } else {
      out.append(text, at, static_cast<std::size_t>(n));
      at += static_cast<std::size_t>(n);
    }
  }
  return out;
}

}  // namespace

ServiceText::~ServiceText() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter_);
}

ServiceText::Mended ServiceText::mend(std::vector<std::string>& fields) {
  if (windows1252_) {
    for (std::string& field : fields) field = fromWindows1252(field);
    return Mended::kNothing;
  }
  bool valid = true;
  for (const std::string& field : fields) {
    const Scan found = scan(field);
    valid = valid && found.valid;
    sawUtf8_ = sawUtf8_ || (found.valid && found.beyondAscii);
  }
  if (valid) return Mended::kNothing;
  // The whole row has been scanned by now, so a valid non-ASCII field settles on UTF-8 even when
  // it stands after the faulty one.
  if (sawUtf8_) {
    for (std::string& field : fields) field = withStrayBytesReplaced(field);
    return Mended::kStrayBytes;
  }
  windows1252_ = true;
  for (std::string& field : fields) field = fromWindows1252(field);
  return Mended::kFromWindows1252;
}

// Windows-1252 through iconv; the five bytes it leaves undefined are read
// as Latin-1 reads them.
std::string ServiceText::fromWindows1252(const std::string& text) {
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    converter_ = ::iconv_open("UTF-8", "WINDOWS-1252");
  }
  std::string out;
  char buffer[4];
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    char* in = &c;
    // One byte a call, so a failure concerns that byte alone. Byte 80 gives E2 82 AC: toLeft falls
    // from 4 to 1, and 3 bytes are appended.
    std::size_t inLeft = 1;
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    if (converter_ != reinterpret_cast<iconv_t>(-1) &&
        ::iconv(converter_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) {
      out.append(buffer, sizeof buffer - toLeft);
    } else {
      utf8proc_uint8_t encoded[4];
      // The byte's value is taken as the code point, so 81 becomes C2 81. When iconv_open failed,
      // each byte beyond ASCII comes this way.
      const utf8proc_ssize_t n = utf8proc_encode_char(byte, encoded);
      out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
    }
  }
  return out;
}

}  // namespace quillmere::csv
