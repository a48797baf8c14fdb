// The platform unit on Linux and other POSIX systems.
#include "platform.hpp"

#include "ascii_case.hpp"
#include "file_names.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <clocale>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace gw::platform {

namespace {

thread_local Failure failure;

// Records errno as the reason of the call that just failed.
void noteFailure() {
  failure.notFound = errno == ENOENT || errno == ENOTDIR;
  failure.reason = std::strerror(errno);
}

}  // namespace

// Ignoring SIGPIPE makes a write to a pipe whose reader has gone fail with EPIPE, which writeAll
// then notes, instead of ending the process.
void prepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

// Each failure is noted in the thread's own Failure, which lastFailure returns; a later success
// does not clear it.
int openFile(const std::string& name, Access access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    // O_NONBLOCK keeps the open of a FIFO that has no writer yet from waiting; the flag is cleared
    // again once the file is open.
    case Access::ReadNoWait: flags |= O_RDONLY | O_NONBLOCK; break;
    case Access::ReadOrCreate: flags |= O_RDONLY | O_CREAT; break;
    case Access::Write: flags |= O_WRONLY | O_CREAT; break;
    case Access::WriteEmpty: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    // The mode 0666 is reduced by the process umask; an open cut short by a signal is retried.
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    noteFailure();
  } else if (access == Access::ReadNoWait) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // reads wait as usual
  }
  return fd;
}

bool closeFile(int fd) {
  // A negative descriptor counts as already closed, so closing an unopened file succeeds.
  if (fd < 0 || ::close(fd) == 0) return true;
  noteFailure();
  return false;
}

const Failure& lastFailure() { return failure; }

std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    // Zero means end of file; fewer bytes than asked may come back, and callers loop.
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    noteFailure();
    return -1;
  }
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that moves no bytes sets no errno, so EIO is put there to give the failure a
      // reason.
      if (n == 0) errno = EIO;
      noteFailure();
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, std::span<const std::string_view> pieces) {
  // Pieces go out in batches of at most 64 iovecs; further batches follow in the outer loop.
  constexpr std::size_t kMostPieces = 64;  // well below IOV_MAX
  while (!pieces.empty()) {
    iovec parts[kMostPieces];
    std::size_t count = 0, taken = 0;
    for (; taken < pieces.size() && count < kMostPieces; ++taken) {
      if (pieces[taken].empty()) continue;
      parts[count].iov_base = const_cast<char*>(pieces[taken].data());
      parts[count++].iov_len = pieces[taken].size();
    }
    // The loop above stops only at 64 entries or at the end, so a count of zero means every
    // remaining piece is empty.
    if (count == 0) return true;  // only empty pieces were left
    const ssize_t n = ::writev(fd, parts, static_cast<int>(count));
    // After EINTR the batch is rebuilt from the same pieces, since nothing was written.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      noteFailure();
      return false;
    }
    // Past the pieces written whole; the rest of a piece written in part goes
    // out alone.
    auto written = static_cast<std::size_t>(n);
    // Example: pieces of 3, 5 and 4 bytes and 6 bytes written: the 3-byte piece is dropped, 3
    // bytes are left over, and the last 2 bytes of the 5-byte piece go out alone before the 4-byte
    // piece starts a new batch. Empty pieces are dropped here as well, since 0 >= 0.
    while (!pieces.empty() && written >= pieces[0].size()) {
      written -= pieces[0].size();
      pieces = pieces.subspan(1);
    }
    if (written > 0) {
      if (!writeAll(fd, pieces[0].data() + written, pieces[0].size() - written)) return false;
      pieces = pieces.subspan(1);
    }
  }
  return true;
}

bool truncateToEmpty(int fd) {
  if (::ftruncate(fd, 0) == 0) return true;
  noteFailure();
  return false;
}

bool rewindFile(int fd) {
  // lseek returns the new offset, so only 0 means the rewind took place.
  if (::lseek(fd, 0, SEEK_SET) == 0) return true;
  noteFailure();
  return false;
}

bool seekTo(int fd, std::uint64_t offset) {
  // Success only when lseek lands exactly on the asked offset; an offset past the off_t range
  // becomes negative and fails.
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset)) return true;
  noteFailure();
  return false;
}

bool regularFileSize(int fd, std::uint64_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    noteFailure();
    return false;
  }
  // A pipe, terminal or folder gives false with no failure noted, so lastFailure still holds the
  // earlier one.
  if (!S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// The advice is a hint only; its result is ignored.
void adviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

namespace {
// The kernel backs a 2 MB-aligned stretch of an advised mapping with one
// transparent huge page.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

bool wideVectorRendering() { return true; }

void* allocatePages(std::size_t size) {
  // Rejects sizes whose extra huge page would overflow size_t.
  if (size == 0 || size > SIZE_MAX - kHugePage) return nullptr;
  // Map a huge page more than asked, then cut the block down to a 2 MB boundary.
  const std::size_t mapped = size + kHugePage;
  void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) {
    noteFailure();
    return nullptr;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  // Rounds up to the next 2 MB boundary, for example 0x7f0000123000 to 0x7f0000200000; the 0xDD000
  // bytes before it are unmapped.
  const std::uintptr_t aligned = (address + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > address) ::munmap(start, aligned - address);
  const std::uintptr_t end = address + mapped;
  const std::uintptr_t blockEnd = aligned + size;
  // The end of the block is rounded up to a multiple of 4096, and everything mapped past that is
  // unmapped. Since less than 2 MB is cut at the front, the block always fits inside the mapping.
  const std::uintptr_t tail = (blockEnd + 4095) & ~std::uintptr_t{4095};
  if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
  void* block = reinterpret_cast<void*>(aligned);
  ::madvise(block, size, MADV_HUGEPAGE);  // a kernel without huge pages keeps small ones
  return block;
}

void freePages(void* block, std::size_t size) {
  // munmap rounds size up to whole pages, so the size given to allocatePages frees exactly the
  // block it returned.
  if (block != nullptr) ::munmap(block, size);
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

namespace {

bool namesUtf8(std::string_view charset) {
  const std::string lower = lowerCase(charset);
  // "UTF-8", "utf8" and "Utf-8" all match, since the name is lowered first.
  return lower == "utf-8" || lower == "utf8";
}

// The character set part of a locale name ("ja_JP.UTF-8@mod" gives "UTF-8").
std::string_view charsetOfName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = name.substr(dot + 1);
  // A name without a dot, such as "C", gives an empty set, which is not UTF-8.
  return rest.substr(0, rest.find('@'));
}

// The locale the user chose for characters: LC_ALL, else LC_CTYPE, else LANG.
const char* chosenLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to the empty string is passed over, as if it were unset.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

bool terminalShowsUtf8(int fd) {
  if (!isTerminal(fd)) return false;
  // The user's locale is taken up only for this question, then the one in
  // force before is restored. A locale that is not installed still names its
  // character set.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  // setlocale with "" takes up the locale the environment chooses, and returns null when that
  // locale is not installed.
  const bool installed = std::setlocale(LC_CTYPE, "") != nullptr;
  const bool utf8 = installed ? namesUtf8(::nl_langinfo(CODESET)) : namesUtf8(charsetOfName(chosenLocale()));
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

std::string cp932ToUtf8(std::string_view text) {
  // The converter is opened on the first call and kept for later calls.
  static const iconv_t converter = ::iconv_open("UTF-8", "CP932");
  std::string utf8;
  // Space for about 1.5 UTF-8 bytes per input byte, so most texts need no reallocation.
  utf8.reserve(text.size() * 3 / 2 + 16);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // No conversion tables: ASCII stays, every other byte is shown as U+FFFD.
    for (char c : text) utf8 += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\xEF\xBF\xBD";
    return utf8;
  }
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // The shift state was reset just above, so no state left from an earlier text affects this one.
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char out[4096];
  while (inLeft > 0) {
    char* outAt = out;
    std::size_t outLeft = sizeof out;
    // iconv stops at the end of the input, at a full output buffer (E2BIG), or at a byte it cannot
    // convert.
    const std::size_t done = ::iconv(converter, &in, &inLeft, &outAt, &outLeft);
    utf8.append(out, static_cast<std::size_t>(outAt - out));
    // On E2BIG the buffer has just been appended, and the loop goes on. Otherwise one byte is
    // skipped; for example "A\x81" at the end gives "A" and then U+FFFD for the lone lead byte.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      utf8 += "\xEF\xBF\xBD";  // an invalid or unfinished character: its first byte
      ++in;
      --inLeft;
    }
  }
  return utf8;
}

// POSIX terminals take UTF-8 bytes as they are.
bool writeConsoleUtf8(int fd, std::string_view text) { return writeAll(fd, text.data(), text.size()); }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // stat follows symbolic links, so a link and its target count as the same file; a name that
  // cannot be read gives false with no failure noted.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isFolder(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeFolders(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    noteFailure();
    return false;
  }
  // Only a missing name is made; any other stat failure, such as EACCES, is reported as it is.
  if (errno != ENOENT && errno != ENOTDIR) {
    noteFailure();
    return false;
  }
  // The folder above first ("a/b/" is made in "a").
  const std::size_t last = name.find_last_not_of('/');
  // Trailing slashes are skipped before searching. "a/b/" gives the slash at index 1 and the
  // parent "a"; "/x" has its slash at 0, and the root is never made; "x" has no parent.
  const std::size_t slash = last == std::string::npos ? std::string::npos : name.rfind('/', last);
  if (slash != std::string::npos && slash > 0 && !makeFolders(name.substr(0, slash))) return false;
  if (::mkdir(name.c_str(), 0777) == 0) return true;
  // errno is saved because isFolder calls stat, which can overwrite it.
  const int error = errno;
  if (error == EEXIST && isFolder(name)) return true;  // made meanwhile, or "a/."
  errno = error;
  noteFailure();
  return false;
}

std::string fileStem(const std::string& name) { return gw::fileStem(name, NameSyntax::Posix); }

std::string pathInFolder(const std::string& folder, const std::string& name) {
  return gw::pathInFolder(folder, name, NameSyntax::Posix);
}

std::string nameInUtf8(const std::string& name) { return name; }

std::string nameInConsole(const std::string& name) {
  // Names that are pure ASCII are the same in both encodings and are returned without conversion.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return name;
  static const iconv_t converter = ::iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return name;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string cp932(name.size(), '\0');  // never longer than the UTF-8
  char* in = const_cast<char*>(name.data());
  std::size_t inLeft = name.size();
  char* out = cp932.data();
  std::size_t outLeft = cp932.size();
  // When any character has no CP932 form, or the converter cannot be opened, the UTF-8 name is
  // shown unchanged.
  if (::iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return name;
  // outLeft is the unused tail of the buffer, so this trims the result to the bytes written.
  cp932.resize(cp932.size() - outLeft);
  return cp932;
}

bool removeFile(const std::string& name) {
  if (::unlink(name.c_str()) == 0) return true;
  noteFailure();
  return false;
}

bool replaceFile(const std::string& from, const std::string& to) {
  // On POSIX, rename replaces an existing target in a single step.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  noteFailure();
  return false;
}

}  // namespace gw::platform
