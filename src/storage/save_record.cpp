/*
 * Turns a save record into text and back, and builds and parses the names of the pieces a save
 * leaves. The text is a fixed first line, then one line per key with tab-separated fields, then
 * "end"; imageOf() writes it and readSaveRecord() reads it, so a key added to one must be added to
 * the other. Reading is strict: an unknown key, a malformed value or a missing end gives no record
 * at all, so one cut short is not acted on.
 */
#include "storage/save_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {

constexpr std::string_view kFirstLine = "quillmere save record 1";
constexpr std::string_view kLastLine = "end";

// A text on a line of the record: tab, line end and backslash escaped.
std::string escaped(std::string_view text) {
  std::string out;
  // Leaves real tabs and line ends free to be separators: the three bytes a, tab, b become the
  // four a, backslash, t, b.
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash that ends the text escapes nothing, so the text is refused, as is an escape that
    // escaped() does not write.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  // The result has at least one field, even for an empty line, so fields[0] can be used unchecked.
  // The views point into the caller's text and must not outlive it.
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

template <typename Number>
bool readNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must fill the whole field: "12x" stops at the x and is refused, and a value too
  // large for the type comes back as an error.
  return error == std::errc() && end == text.data() + text.size();
}

std::string identityField(const FileIdentity& identity) {
  // An identity with inode 0 is written as "none", which readIdentity() turns back into an empty
  // one.
  return identity.exists() ? textOf(identity) : "none";
}

bool readIdentity(std::string_view text, FileIdentity& identity) {
  if (text == "none") {
    identity = {};
    return true;
  }
  const std::optional<FileIdentity> read = identityFromText(std::string(text));
  if (read) identity = *read;
  return read.has_value();
}

std::string imageOf(const SaveRecord& record) {
  std::string image(kFirstLine);
  image += "\nreplaced\t" + identityField(record.replaced);
  image += "\nversion\t" + std::to_string(record.version);
  image += "\ntime\t" + std::to_string(record.time);
  image += "\nchange\t" + escaped(record.change);
  image += "\nextras\t";
  switch (record.extras) {
    case ExtrasAfter::kSame: image += "same"; break;
    case ExtrasAfter::kNone: image += "none"; break;
    case ExtrasAfter::kFile: image += "file"; break;
  }
  // The one line with three fields; the path is escaped because a file name may hold a tab or a
  // line end.
  image += "\njournal\t" + identityField(record.journal) + "\t" + escaped(record.journalPath);
  image += "\n";
  image += kLastLine;
  image += "\n";
  return image;
}

}  // namespace

std::string savePiece(const std::string& directory, std::uint64_t tag, std::string_view kind) {
  return directory + "/" + kSavePrefix + std::to_string(tag) + "." + std::string(kind);
}

std::optional<SavePieceName> savePieceNamed(std::string_view name) {
  // The reverse of savePiece(): prefix, tag, dot, kind. A tag of 0 is refused.
  if (!name.starts_with(kSavePrefix)) return std::nullopt;
  name.remove_prefix(std::string_view(kSavePrefix).size());
  const std::size_t dot = name.find('.');
  SavePieceName piece;
  if (dot == std::string_view::npos || !readNumber(name.substr(0, dot), piece.tag) ||
      piece.tag == 0) {
    return std::nullopt;
  }
  const std::string_view kind = name.substr(dot + 1);
  // Another kind leaves piece.kind empty and the name is refused, so a file that merely shares the
  // prefix is not taken for a piece.
  for (std::string_view known : {kNewExtrasPiece, kBackupPiece, kRecordPiece}) {
    if (kind == known) piece.kind = known;
  }
  if (piece.kind.empty()) return std::nullopt;
  return piece;
}

std::string pathForRecord(const std::string& directory, const std::string& path) {
  // A file in the record's own directory is kept by its bare name, so the record still fits if
  // that directory is moved. pathInRecord() knows such a name by its lack of a slash: "/data/x" in
  // "/data" is kept as "x" and comes back as "/data/x".
  if (directoryOf(path) == directory) return path.substr(path.rfind('/') + 1);
  return shownPath(path);
}

std::string pathInRecord(const std::string& directory, const std::string& kept) {
  return kept.find('/') == std::string::npos ? directory + "/" + kept : kept;
}

bool writeSaveRecord(const std::string& path, const SaveRecord& record, const struct stat* like) {
  return writeNewFile(path, imageOf(record), like);
}

std::optional<SaveRecord> readSaveRecord(const std::string& path, uid_t owner) {
  const int fd = retryInterrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return std::nullopt;
  struct stat status;
  // Checked on the open descriptor, so it holds for the very file that is read. A record belonging
  // to neither `owner` nor the effective user is refused with EPERM.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      (status.st_uid != owner && status.st_uid != ::geteuid())) {
    ::close(fd);
    errno = EPERM;
    return std::nullopt;
  }
  std::string text;
  char piece[4096];
  ssize_t got;
  // Stops once 1 << 20 = 1048576 bytes are held, so that a huge file is not drawn into memory.
  while ((got = retryInterrupted([&] { return ::read(fd, piece, sizeof piece); })) > 0 &&
         text.size() < (1 << 20)) {
    text.append(piece, static_cast<std::size_t>(got));
  }
  const int error = errno;
  ::close(fd);
  // Set after the close, which may change it. The returns below set no errno of their own, so they
  // report the read's error or EINVAL.
  errno = got < 0 ? error : EINVAL;  // for what follows: not a record
  SaveRecord record;
  std::string_view rest = text;
  bool first = true, ended = false;
  while (!rest.empty() && !ended) {
    const std::size_t end = rest.find('\n');
    // Each line, the last included, must have its line end.
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    if (line == kLastLine) {
      ended = true;
      continue;
    }
    const std::vector<std::string_view> fields = fieldsOf(line);
    const std::string_view key = fields[0];
    bool ok = fields.size() >= 2;
    if (!ok) return std::nullopt;
    if (key == "replaced") {
      ok = readIdentity(fields[1], record.replaced);
    } else if (key == "version") {
      // from_chars reads a minus sign into a signed number, so a negative version is refused
      // separately.
      ok = readNumber(fields[1], record.version) && record.version >= 0;
    } else if (key == "time") {
      ok = readNumber(fields[1], record.time);
    } else if (key == "change") {
      const std::optional<std::string> change = unescaped(fields[1]);
      ok = change.has_value();
      if (ok) record.change = *change;
    } else if (key == "extras") {
      if (fields[1] == "same") {
        record.extras = ExtrasAfter::kSame;
      } else if (fields[1] == "none") {
        record.extras = ExtrasAfter::kNone;
      } else if (fields[1] == "file") {
        record.extras = ExtrasAfter::kFile;
      } else {
        ok = false;
      }
    } else if (key == "journal" && fields.size() == 3) {
      const std::optional<std::string> journal = unescaped(fields[2]);
      ok = readIdentity(fields[1], record.journal) && journal.has_value();
      if (ok) record.journalPath = *journal;
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  // "end" must be there with nothing after it. Keys may come in any order, and one that is absent
  // leaves its field at the default.
  if (!ended || !rest.empty()) return std::nullopt;
  return record;
}

}  // namespace quillmere
