#include "csv/service_text.h"

#include <utf8proc.h>

#include <cerrno>

namespace quillmere::csv {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 character at `at`, or a negative number where
// none begins.
utf8proc_ssize_t characterAt(const std::string& text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  if (bytes[at] < 0x80) return 1;
  utf8proc_int32_t character;
  return utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &character);
}

// What a text holds: whether it is UTF-8, and whether it holds a
// character of more than one byte that is.
struct Scan {
  bool valid = true;
  bool someUtf8 = false;
};

Scan scan(const std::string& text) {
  Scan found;
  for (std::size_t at = 0; at < text.size();) {
    const utf8proc_ssize_t n = characterAt(text, at);
    if (n < 0) {
      found.valid = false;
      ++at;
      continue;
    }
    found.someUtf8 = found.someUtf8 || n > 1;
    at += static_cast<std::size_t>(n);
  }
  return found;
}

// The text with each byte that begins no UTF-8 character made U+FFFD.
std::string withStrayBytesReplaced(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const utf8proc_ssize_t n = characterAt(text, at);
    if (n < 0) {
      out += kReplacement;
      ++at;
    } else {
      out.append(text, at, static_cast<std::size_t>(n));
      at += static_cast<std::size_t>(n);
    }
  }
  return out;
}

// Whether a character is one that text holds: a letter, a mark, a
// number, punctuation, a symbol or a space, and no control character.
bool textual(utf8proc_int32_t character) {
  const utf8proc_category_t category = utf8proc_category(character);
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_ZS;
}

}  // namespace

ServiceText::~ServiceText() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter_);
}

// Through iconv; the five bytes that Windows-1252 leaves undefined stand
// for nothing.
bool ServiceText::windows1252(unsigned char byte, std::string& character) {
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    converter_ = ::iconv_open("UTF-8", "WINDOWS-1252");
    if (converter_ == reinterpret_cast<iconv_t>(-1)) return false;
  }
  char in = static_cast<char>(byte);
  char* from = &in;
  std::size_t inLeft = 1;
  char buffer[4];
  char* to = buffer;
  std::size_t toLeft = sizeof buffer;
  if (::iconv(converter_, &from, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
    return false;
  }
  character.assign(buffer, sizeof buffer - toLeft);
  return true;
}

bool ServiceText::readAsWindows1252(const std::string& text, std::string& out) {
  out.clear();
  std::string character;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    if (!windows1252(byte, character)) return false;
    utf8proc_int32_t code;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(character.data()),
                     static_cast<utf8proc_ssize_t>(character.size()), &code);
    if (!textual(code)) return false;
    out += character;
  }
  return true;
}

ServiceText::Mended ServiceText::mend(std::vector<std::string>& fields) {
  Mended mended;
  std::string read;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Scan found = scan(fields[i]);
    if (found.valid) continue;
    // A field with UTF-8 in it is UTF-8 with a stray byte, not another
    // encoding.
    if (!found.someUtf8 && readAsWindows1252(fields[i], read)) {
      fields[i].swap(read);
      mended.fromWindows1252.push_back(i);
    } else {
      fields[i] = withStrayBytesReplaced(fields[i]);
      mended.strayBytes.push_back(i);
    }
  }
  return mended;
}

}  // namespace quillmere::csv
