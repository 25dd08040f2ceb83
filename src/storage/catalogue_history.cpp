/*
 * Hard-links replaced catalogue files and their extras into a numbered folder, and keeps a text
 * log of them that grows by appending and is replaced whole when old versions go. HistoryFolder
 * works relative to one descriptor, so open() must succeed before the members that read or change
 * the folder's contents. A version takes its number from nextNumber(), its links from
 * linkVersion() and its line from logVersion(); dropVersion() takes back one that has no line, and
 * trim() works only from the log. Failing steps are noted with errno through fail(), for problem()
 * to tell. readHistory() needs no HistoryFolder and shares the parser entriesOf().
 */
#include "storage/catalogue_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/directory_names.h"
#include "storage/new_file.h"
#include "system/interrupted.h"
#include "system/write_fully.h"

namespace quillmere {

namespace {

// Numbers far beyond any history, so that one more never overflows.
constexpr std::int64_t kHighestNumber = INT64_MAX / 2;

// The inverse of entriesOf(): {12, 1700000000, "menu save"} becomes "12<TAB>1700000000<TAB>menu
// save" and a line end. The change goes in unescaped, so it must hold no line end.
std::string logLine(const HistoryEntry& entry) {
  std::string line = std::to_string(entry.number);
  line += '\t';
  line += std::to_string(entry.replacedAt);
  line += '\t';
  line += entry.change;
  line += '\n';
  return line;
}

// The whole text must be the number: for "12x" parsing stops at the x and the result is false,
// though `number` is by then 12. Callers go by the result, not by `number`.
template <typename Number>
bool readNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// A version's number from its file's name ("12", "12.extras.jsonl").
std::optional<std::int64_t> numberNamed(std::string_view name) {
  if (name.ends_with(kExtrasSuffix)) name.remove_suffix(std::string_view(kExtrasSuffix).size());
  std::int64_t number = 0;
  // Without the check for a leading zero "012" would count as version 12, whose file is named
  // "12". Names such as "log" fail in readNumber().
  if (name.empty() || name.front() == '0' || !readNumber(name, number) || number <= 0) {
    return std::nullopt;
  }
  return number;
}

// The lines of a log, its last one cut short by a crash left out.
std::vector<HistoryEntry> entriesOf(std::string_view text) {
  std::vector<HistoryEntry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t first = line.find('\t');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    HistoryEntry entry;
    // A line that does not parse is passed over and the ones after it still count. The upper bound
    // keeps a damaged number from using up all the numbers nextNumber() can give.
    if (!readNumber(line.substr(0, first), entry.number) || entry.number <= 0 ||
        entry.number > kHighestNumber ||
        !readNumber(line.substr(first + 1, second - first - 1), entry.replacedAt)) {
      continue;
    }
    // All that follows the second tab, so a tab within the change survives.
    entry.change = std::string(line.substr(second + 1));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Reads all of `fd` from its start into `text`; false with errno set.
bool readWhole(int fd, std::string& text) {
  char piece[16 * 1024];
  for (off_t at = 0;;) {
    // pread leaves the descriptor's own offset where it was, which is why logVersion() must seek
    // before it writes.
    const ssize_t got = retryInterrupted([&] { return ::pread(fd, piece, sizeof piece, at); });
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(piece, static_cast<std::size_t>(got));
    at += got;
  }
}

bool syncFolder(int fd) { return syncDirectory(fd); }

// The folder's numbered files, by number.
std::set<std::int64_t> numbersIn(int folder) {
  // "7" and "7.extras.jsonl" give one 7, and the set's order makes its last element the highest
  // number.
  std::set<std::int64_t> numbers;
  for (const std::string& name : namesIn(folder)) {
    if (const std::optional<std::int64_t> number = numberNamed(name)) numbers.insert(*number);
  }
  return numbers;
}

// A missing file counts as 0 bytes, so a version without extras costs only its catalogue file.
std::uint64_t sizeAt(int folder, const std::string& name) {
  struct stat status;
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
             ? static_cast<std::uint64_t>(status.st_size)
             : 0;
}

}  // namespace

// A log as read: its raw bytes beside the entries parsed from them. logVersion() needs the bytes
// to find where the last whole line ends.
struct HistoryFolder::Log {
  std::string text;
  std::vector<HistoryEntry> entries;
  bool exists = false;
};

// When the links cannot be followed, the folder beside `path` as given is named instead. A bare
// "CATALOGUE" gives "./.quillmere-history".
std::string historyFolderOf(const std::string& path) {
  const std::optional<std::string> target = followLinks(path.c_str());
  return directoryOf(target ? *target : path) + "/" + kHistoryFolder;
}

std::string versionPath(const std::string& folder, std::int64_t number) {
  return folder + "/" + std::to_string(number);
}

std::vector<HistoryEntry> readHistory(const std::string& folder) {
  const int directory = retryInterrupted([&] {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (directory < 0) return {};
  // Opened relative to the directory just checked, since O_NOFOLLOW on a full path would guard
  // only its last part. The log's descriptor stays good once the directory's is closed.
  const int fd = retryInterrupted(
      [&] { return ::openat(directory, kHistoryLog, O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
  ::close(directory);
  if (fd < 0) return {};
  std::string text;
  readWhole(fd, text);
  ::close(fd);
  return entriesOf(text);
}

HistoryFolder::~HistoryFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes errno as it stands, so nothing that may change it can come between the failed call and
// this one; callers that clean up first put errno back. Returns false so that a caller can return
// the result directly.
bool HistoryFolder::fail(HistoryStep step) {
  problem_ = {step, errno};
  return false;
}

bool HistoryFolder::open(const std::string& target, const struct stat* like) {
  path_ = directoryOf(target) + "/" + kHistoryFolder;
  const std::string& folder = path_;
  const auto openFolder = [&] {
    return retryInterrupted([&] {
      return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
  };
  fd_ = openFolder();
  if (fd_ >= 0) {
    // Logs a trim killed midway was writing anew: the log is as it was, or
    // already the new one.
    removeNewFilesLeft(fd_, std::string(kHistoryLog) + ".");
    return true;
  }
  // Only a missing folder is made. A link or a plain file in its place gives another error and
  // ends here, as does a missing folder without `like`.
  if (errno != ENOENT || like == nullptr) return fail(HistoryStep::kWriteInFolder);
  struct stat directory;
  // The new folder takes the permission bits of the directory around it, less what the umask
  // removes: 0755 under umask 077 gives 0700.
  const mode_t mode =
      ::stat(directoryOf(target).c_str(), &directory) == 0 ? directory.st_mode & 07777 : 0700;
  if (::mkdir(folder.c_str(), mode) != 0) return fail(HistoryStep::kMakeFolder);
  // Set before the folder is opened, so that removeIfEmptyAndMade() can still remove it if that
  // fails.
  made_ = true;
  fd_ = openFolder();
  if (fd_ < 0) return fail(HistoryStep::kWriteInFolder);
  giveOwner(fd_, *like);
  return true;
}

void HistoryFolder::removeIfEmptyAndMade() {
  if (made_) ::rmdir(path_.c_str());  // fails, as it should, once it holds a version
  made_ = false;
}

// A missing log is a success with no entries; any other failure to open or read it is an error, so
// callers can tell "no versions yet" from "not known".
bool HistoryFolder::readLog(Log& log) {
  const int fd = retryInterrupted(
      [&] { return ::openat(fd_, kHistoryLog, O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) {
    if (errno == ENOENT) return true;
    return fail(HistoryStep::kReadLog);
  }
  log.exists = true;
  const bool read = readWhole(fd, log.text);
  // close() may change errno, which fail() reads below.
  const int error = errno;
  ::close(fd);
  errno = error;
  if (!read) return fail(HistoryStep::kReadLog);
  log.entries = entriesOf(log.text);
  return true;
}

// Files count as well as log lines, because a version linked but never logged still holds its
// name: with 3 the highest in the log and a file "5" on disk, the next is 6.
std::int64_t HistoryFolder::nextNumber() {
  Log log;
  if (!readLog(log)) return 0;
  std::int64_t highest = 0;
  for (const HistoryEntry& entry : log.entries) highest = std::max(highest, entry.number);
  const std::set<std::int64_t> files = numbersIn(fd_);
  if (!files.empty()) highest = std::max(highest, *files.rbegin());
  if (highest >= kHighestNumber) {
    // No system call failed here, so errno is set by hand for fail().
    errno = EOVERFLOW;
    fail(HistoryStep::kReadLog);
    return 0;
  }
  return highest + 1;
}

// A hard link copies no data and keeps the old file alive once another takes its name, so this
// must run while `target` still names the file to keep. A number already taken fails, as linkat
// never replaces a name.
bool HistoryFolder::linkVersion(std::int64_t number, const std::string& target,
                                const std::string& extras) {
  const std::string name = std::to_string(number);
  const std::string extrasName = name + kExtrasSuffix;
  if (retryInterrupted([&] { return ::linkat(AT_FDCWD, target.c_str(), fd_, name.c_str(), 0); }) !=
      0) {
    // A folder closed to the user is the folder's fault, not the link's.
    return fail(errno == EACCES || errno == EROFS ? HistoryStep::kWriteInFolder
                                                  : HistoryStep::kLinkCatalogue);
  }
  const auto undo = [&](HistoryStep step) {
    const int error = errno;
    ::unlinkat(fd_, name.c_str(), 0);
    ::unlinkat(fd_, extrasName.c_str(), 0);
    errno = error;
    return fail(step);
  };
  // ENOENT here means the catalogue has no extras file, and the version is complete without one.
  if (retryInterrupted([&] {
        return ::linkat(AT_FDCWD, extras.c_str(), fd_, extrasName.c_str(), 0);
      }) != 0 &&
      errno != ENOENT) {
    return undo(HistoryStep::kLinkExtras);
  }
  if (!syncFolder(fd_)) return undo(HistoryStep::kSyncFolder);
  return true;
}

// Compares the file itself, not just its number, since another file may hold that number by now.
bool HistoryFolder::holds(std::int64_t number, const FileIdentity& replaced) {
  const FileIdentity version = identityAt(fd_, std::to_string(number));
  if (version.exists() && version == replaced) return true;
  if (version.exists() || !replaced.exists()) errno = ENOENT;  // not the file asked for
  return false;
}

// False also when the log cannot be read, so in doubt dropVersion() removes nothing.
bool HistoryFolder::holdsUnlogged(std::int64_t number, const FileIdentity& replaced) {
  if (!holds(number, replaced)) return false;
  Log log;
  if (!readLog(log)) return false;
  return std::none_of(log.entries.begin(), log.entries.end(),
                      [number](const HistoryEntry& entry) { return entry.number == number; });
}

bool HistoryFolder::logVersion(const HistoryEntry& entry) {
  // O_EXCL tells a log made here from one already there; `made` then decides whether a failure
  // deletes the log or cuts it back.
  int fd = retryInterrupted([&] {
    return ::openat(fd_, kHistoryLog, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  const bool made = fd >= 0;
  struct stat version;
  if (made && ::fstatat(fd_, std::to_string(entry.number).c_str(), &version,
                        AT_SYMLINK_NOFOLLOW) == 0) {
    copyPermissions(fd, &version, 0666);  // who may read the catalogue; no one runs it
  } else if (errno == EEXIST) {
    fd = retryInterrupted(
        [&] { return ::openat(fd_, kHistoryLog, O_RDWR | O_NOFOLLOW | O_CLOEXEC); });
  }
  if (fd < 0) return fail(HistoryStep::kWriteLog);
  Log log;
  // On failure a log made here goes, and one that was there is cut back
  // to `keep` bytes: what it held, less a last line cut short.
  const auto failWith = [&](HistoryStep step, off_t keep) {
    const int error = errno;
    if (made) {
      ::unlinkat(fd_, kHistoryLog, 0);
    } else if (keep >= 0) {
      ::ftruncate(fd, keep);
    }
    ::close(fd);
    errno = error;
    return fail(step);
  };
  // With -1 an existing log is left uncut, as no length to keep is known yet.
  if (!readWhole(fd, log.text)) return failWith(HistoryStep::kReadLog, -1);
  log.entries = entriesOf(log.text);
  const auto named = [&](std::int64_t number) {
    return std::any_of(log.entries.begin(), log.entries.end(),
                       [number](const HistoryEntry& e) { return e.number == number; });
  };
  // Logging a version twice adds nothing, so the call can be repeated after a crash.
  if (named(entry.number)) {
    ::close(fd);
    return true;
  }
  // A last line without its line end was cut short: it names nothing.
  const off_t whole = static_cast<off_t>(log.text.size());
  // With "1<TAB>5<TAB>a", a line end and then "2<TAB>6", the line end is at 5, so `kept` is 6 of 9
  // bytes and the last 3 go.
  const std::size_t lineEnd = log.text.rfind('\n');
  const off_t kept = lineEnd == std::string::npos ? 0 : static_cast<off_t>(lineEnd + 1);
  std::string lines;
  // Numbers come in ascending order: if the log names 1 and 2, the folder holds 1 to 4 and `entry`
  // is 4, lines for 3 and then 4 are added.
  for (std::int64_t number : numbersIn(fd_)) {
    if (number == entry.number || named(number)) continue;
    struct stat status;
    if (::fstatat(fd_, std::to_string(number).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // an extras file alone is no version
    }
    // The status time changes when a link is made; the modification time would tell when the
    // catalogue was written.
    lines += logLine({number, status.st_ctim.tv_sec, kCutShortChange});
  }
  lines += logLine(entry);
  // The order matters. Without the cut, a longer broken tail would show after the new lines;
  // without the seek, they would overwrite the log from its start.
  if ((kept < whole && ::ftruncate(fd, kept) != 0) ||
      retryInterrupted([&] { return ::lseek(fd, kept, SEEK_SET); }) < 0 ||
      writeFully(fd, lines.data(), lines.size()) != lines.size() ||
      retryInterrupted([fd] { return ::fsync(fd); }) != 0) {
    return failWith(HistoryStep::kWriteLog, kept);
  }
  // Syncing a file does not sync its name, so a new log needs its folder synced too.
  if (made && !syncFolder(fd_)) return failWith(HistoryStep::kSyncFolder, kept);
  ::close(fd);
  return true;
}

// The log counts as content, so the folder goes only when it holds neither versions nor a log.
void HistoryFolder::dropVersion(std::int64_t number, const FileIdentity& replaced) {
  if (!holdsUnlogged(number, replaced)) return;
  ::unlinkat(fd_, (std::to_string(number) + kExtrasSuffix).c_str(), 0);
  ::unlinkat(fd_, std::to_string(number).c_str(), 0);
  ::rmdir(path_.c_str());  // fails, as it should, while it holds anything
}

void HistoryFolder::trim() {
  Log log;
  if (!readLog(log) || log.entries.empty()) return;
  const std::vector<HistoryEntry>& entries = log.entries;
  // Beyond the newest, older versions stay while they fit in the bound.
  const std::size_t newest = std::min<std::size_t>(entries.size(), kVersionsAlwaysKept);
  std::uint64_t bytes = 0;
  std::size_t firstKept = entries.size();
  // Walks from the newest entry, the last line, to the oldest. Testing before the decrement lets
  // the unsigned index reach 0 and stop.
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::string name = std::to_string(entries[i].number);
    const std::uint64_t size = sizeAt(fd_, name) + sizeAt(fd_, name + kExtrasSuffix);
    // The size of `i` onward counts this entry: of 102, index 1 is the 101st newest and the first
    // that the byte bound can end. Stopping rather than skipping keeps an unbroken run, so a small
    // version older than one that did not fit goes too.
    if (entries.size() - i > newest && bytes + size > kHistoryBytes) break;
    bytes += size;
    firstKept = i;
  }
  if (firstKept == 0) return;
  std::string kept;
  for (std::size_t i = firstKept; i < entries.size(); ++i) kept += logLine(entries[i]);
  std::string fresh = std::string(kHistoryLog) + ".XXXXXX";
  struct stat status;
  if (::fstatat(fd_, kHistoryLog, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  const int fd = makeNewFileAt(fd_, fresh);
  if (fd < 0) return;  // the version is kept; the old ones stay a while longer
  // The new log must be complete and on disk before the rename, or a crash could leave the log's
  // name on a short file. The rename swaps it in one step, so a reader finds either the old log or
  // the new.
  const bool written = copyPermissions(fd, &status, 07777) &&
                       writeFully(fd, kept.data(), kept.size()) == kept.size() &&
                       retryInterrupted([fd] { return ::fsync(fd); }) == 0;
  ::close(fd);
  if (!written || ::renameat(fd_, fresh.c_str(), fd_, kHistoryLog) != 0) {
    ::unlinkat(fd_, fresh.c_str(), 0);
    return;
  }
  if (!syncFolder(fd_)) return;  // the old versions go once the new log surely stands
  for (std::size_t i = 0; i < firstKept; ++i) {
    const std::string name = std::to_string(entries[i].number);
    ::unlinkat(fd_, (name + kExtrasSuffix).c_str(), 0);
    ::unlinkat(fd_, name.c_str(), 0);
  }
  syncFolder(fd_);
}

}  // namespace quillmere
