#include "storage/catalogue_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <string_view>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "system/interrupted.h"
#include "system/write_fully.h"

namespace quillmere {

namespace {

constexpr char kPendingPrefix[] = "pending.";

std::string logLine(const HistoryEntry& entry) {
  std::string line = std::to_string(entry.number);
  line += '\t';
  line += std::to_string(entry.replacedAt);
  line += '\t';
  line += entry.change;
  line += '\n';
  return line;
}

template <typename Number>
bool readNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Opens the log to append to, never through a link planted in its place.
int openLog(const std::string& path, int flags, mode_t mode = 0) {
  return retryInterrupted([&] {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | flags, mode);
  });
}

bool writeAndSync(int fd, const std::string& text) {
  const bool ok = writeFully(fd, text.data(), text.size()) == text.size() &&
                  retryInterrupted([fd] { return ::fsync(fd); }) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// Appends `line` to the log and syncs it. On failure the log is cut back
// to what it held, so that it never names a version that was not kept,
// and a log that held nothing, or that this call made, goes.
bool appendToLog(const std::string& log, mode_t mode, const std::string& line) {
  int fd = openLog(log, 0);
  const bool made = fd < 0 && errno == ENOENT;
  if (made) fd = openLog(log, O_CREAT | O_EXCL, mode);
  if (fd < 0) return false;
  struct stat before {};  // a log made here held nothing
  if (!made && ::fstat(fd, &before) != 0) {
    const int error = errno;
    ::close(fd);  // left as it was: what it held is not known
    errno = error;
    return false;
  }
  const bool ok = writeFully(fd, line.data(), line.size()) == line.size() &&
                  retryInterrupted([fd] { return ::fsync(fd); }) == 0;
  const int error = errno;
  if (!ok && before.st_size > 0) ::ftruncate(fd, before.st_size);
  ::close(fd);
  if (!ok && before.st_size == 0) ::unlink(log.c_str());
  errno = error;
  return ok;
}

bool syncFolder(const std::string& folder) {
  const int fd = openDirectory(folder);
  if (fd < 0) return false;
  const bool ok = syncDirectory(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// Whether `name` is `prefix` and six more letters or digits, as
// makeNewFile names what it makes.
bool madeFrom(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         std::all_of(name.begin() + prefix.size(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes what saves killed midway left: pending links, and logs being
// written anew. Only files: a user's folder of the same name stays.
void removeLeftovers(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if ((madeFrom(name, kPendingPrefix) || madeFrom(name, std::string(kHistoryLog) + ".")) &&
        (entry->d_type == DT_REG || entry->d_type == DT_LNK)) {
      ::unlink((folder + "/" + entry->d_name).c_str());
    }
  }
  ::closedir(listing);
}

std::uint64_t sizeOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

}  // namespace

std::string historyFolderOf(const std::string& path) {
  const std::optional<std::string> target = followLinks(path.c_str());
  return directoryOf(target ? *target : path) + "/" + kHistoryFolder;
}

std::string versionPath(const std::string& folder, int number) {
  return folder + "/" + std::to_string(number);
}

std::vector<HistoryEntry> readHistory(const std::string& folder) {
  std::vector<HistoryEntry> entries;
  std::ifstream log(folder + "/" + kHistoryLog);
  std::string line;
  while (std::getline(log, line)) {
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first == std::string::npos ? first : first + 1);
    if (second == std::string::npos) continue;
    HistoryEntry entry;
    const std::string_view text = line;
    if (!readNumber(text.substr(0, first), entry.number) || entry.number <= 0 ||
        !readNumber(text.substr(first + 1, second - first - 1), entry.replacedAt)) {
      continue;
    }
    entry.change = line.substr(second + 1);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool HistoryKeeping::fail(HistoryStep step) {
  problem_ = {step, errno};
  drop();
  return false;
}

bool HistoryKeeping::prepare(const std::string& target, const struct stat& old) {
  folder_ = historyFolderOf(target);
  fileMode_ = old.st_mode & 0666;
  struct stat directory;
  const mode_t folderMode =
      ::stat(directoryOf(target).c_str(), &directory) == 0 ? directory.st_mode & 07777 : 0700;
  if (::mkdir(folder_.c_str(), folderMode) == 0) {
    madeFolder_ = true;
  } else if (errno != EEXIST) {
    return fail(HistoryStep::kMakeFolder);
  }
  // Only a saver holding the catalogue's lock is here, so a pending link is
  // one a killed save left.
  if (!madeFolder_) removeLeftovers(folder_);
  return linkPending(target, pending_, HistoryStep::kLinkCatalogue);
}

void HistoryKeeping::prepareExtras(const std::string& path) {
  if (!pending_.empty() && ::access(path.c_str(), F_OK) == 0) {
    linkPending(path, pendingExtras_, HistoryStep::kLinkExtras);
  }
}

bool HistoryKeeping::linkPending(const std::string& from, std::string& pending,
                                 HistoryStep failed) {
  pending = folder_ + "/" + kPendingPrefix + "XXXXXX";
  switch (linkUnderNewName(from, pending)) {
    case SecondName::kLinked:
      return true;
    case SecondName::kCannotReserve:
      return fail(HistoryStep::kWriteInFolder);
    case SecondName::kCannotLink:
      break;
  }
  return fail(failed);
}

bool HistoryKeeping::keep(const std::string& change) {
  if (pending_.empty()) return false;
  std::vector<HistoryEntry> entries = readHistory(folder_);
  HistoryEntry entry;
  entry.number = entries.empty() ? 1 : entries.back().number + 1;
  entry.replacedAt = ::time(nullptr);
  entry.change = change;
  std::replace_if(entry.change.begin(), entry.change.end(),
                  [](char c) { return c == '\n' || c == '\t'; }, ' ');
  const std::string version = versionPath(folder_, entry.number);
  if (retryInterrupted([&] { return ::rename(pending_.c_str(), version.c_str()); }) != 0) {
    return fail(HistoryStep::kNameVersion);
  }
  pending_.clear();
  if (!pendingExtras_.empty() &&
      retryInterrupted([&] {
        return ::rename(pendingExtras_.c_str(), (version + kExtrasSuffix).c_str());
      }) != 0) {
    const int error = errno;
    ::unlink(version.c_str());
    errno = error;
    return fail(HistoryStep::kNameVersion);
  }
  pendingExtras_.clear();
  // On a failure from here on the version goes again, as the warning
  // will say no version was kept.
  const auto unkeep = [&](HistoryStep step) {
    const int error = errno;
    ::unlink(version.c_str());
    ::unlink((version + kExtrasSuffix).c_str());
    errno = error;
    return fail(step);
  };
  const std::string log = folder_ + "/" + kHistoryLog;
  const std::uint64_t logHeld = sizeOf(log);
  if (!appendToLog(log, fileMode_, logLine(entry))) return unkeep(HistoryStep::kWriteLog);
  if (!syncFolder(folder_)) {
    // The log names the version now: it is cut back to what it held.
    const int error = errno;
    if (logHeld > 0) {
      ::truncate(log.c_str(), static_cast<off_t>(logHeld));
    } else {
      ::unlink(log.c_str());
    }
    errno = error;
    return unkeep(HistoryStep::kSyncFolder);
  }
  madeFolder_ = false;  // it holds a version now
  entries.push_back(std::move(entry));

  // Beyond the newest, older versions stay while they fit in the bound.
  const std::size_t newest = std::min<std::size_t>(entries.size(), kVersionsAlwaysKept);
  std::uint64_t bytes = 0;
  std::size_t firstKept = entries.size();
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::string path = versionPath(folder_, entries[i].number);
    const std::uint64_t size = sizeOf(path) + sizeOf(path + kExtrasSuffix);
    if (entries.size() - i > newest && bytes + size > kHistoryBytes) break;
    bytes += size;
    firstKept = i;
  }
  if (firstKept == 0) return true;
  // The log is written anew before any version goes, so that it never
  // names a version that is no longer there.
  std::string kept;
  for (std::size_t i = firstKept; i < entries.size(); ++i) kept += logLine(entries[i]);
  std::string fresh = folder_ + "/" + kHistoryLog + ".XXXXXX";
  const int fd = makeNewFile(fresh);
  if (fd < 0) return true;  // the version is kept; the old ones stay a while longer
  bool written = false;  // writeAndSync closes the file
  if (::fchmod(fd, fileMode_) == 0) {
    written = writeAndSync(fd, kept);
  } else {
    ::close(fd);
  }
  if (!written || ::rename(fresh.c_str(), log.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return true;
  }
  for (std::size_t i = 0; i < firstKept; ++i) {
    ::unlink(versionPath(folder_, entries[i].number).c_str());
    ::unlink((versionPath(folder_, entries[i].number) + kExtrasSuffix).c_str());
  }
  syncFolder(folder_);
  return true;
}

void HistoryKeeping::drop() {
  if (!pending_.empty()) ::unlink(pending_.c_str());
  if (!pendingExtras_.empty()) ::unlink(pendingExtras_.c_str());
  pending_.clear();
  pendingExtras_.clear();
  if (madeFolder_) ::rmdir(folder_.c_str());
  madeFolder_ = false;
}

}  // namespace quillmere
