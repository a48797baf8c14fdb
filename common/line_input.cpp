/*
 * Reads text input line by line from a buffer filled in chunks, and parses the values of free-form
 * and fixed-column reads. The unread bytes lie between begin_ and end_. takeLine looks for LF, and
 * fill moves the pending tail to the front before it reads more. cutLine keeps the first
 * kKeptLength bytes of an over-long line and reads past the rest. A returned line views buf_ or
 * kept_, so it must be used before the next read. The read functions take their lines through
 * requireLine, so input that runs out is the end-of-file fault.
 */
#include "line_input.hpp"

#include <charconv>
#include <cstring>

#include "fault.hpp"
#include "platform.hpp"

namespace gw {

namespace {
// The size of buf_, and so the most that one read can add.
constexpr std::size_t kChunk = 1 << 16;
// The pending part of a line is cut before it passes kKeptLength + 1 bytes, so
// after moving it to the front the buffer always has room for more.
static_assert(kChunk > 2 * (LineInput::kKeptLength + 1));
}

LineInput::LineInput(int fd, std::string name, int unit, bool owned)
    : fd_(fd), owned_(owned), name_(std::move(name)), unit_(unit), buf_(kChunk) {}

LineInput::~LineInput() {
  if (owned_) platform::closeFile(fd_);
}

std::unique_ptr<LineInput> LineInput::openFile(const std::string& name, int unit) {
  int fd = platform::openFile(name, platform::Access::Read);
  if (fd < 0) {
    throw openFault(unit, name, true);
  }
  return std::make_unique<LineInput>(fd, name, unit, true);
}

bool LineInput::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  std::ptrdiff_t n = platform::readSome(fd_, buf_.data() + end_, buf_.size() - end_);
  // A failed read is treated as the end of input, and no read is tried again until rewind clears
  // eof_.
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(n);
  return true;
}

std::optional<std::string_view> LineInput::nextLine() {
  if (beforeRead_) beforeRead_();
  lineCut_ = false;
  std::optional<std::string_view> line = takeLine();
  // Empty at the end of input.
  lastLine_ = line.value_or(std::string_view());
  if (line) ++lines_;
  return line;
}

std::optional<std::string_view> LineInput::takeLine() {
  // The length of a line without its CR.
  auto content = [](const char* start, std::size_t len) {
    return len > 0 && start[len - 1] == '\r' ? len - 1 : len;
  };
  // After each fill only the new bytes are scanned, since the old pending bytes held no LF.
  std::size_t scanFrom = begin_;
  for (;;) {
    const char* start = buf_.data() + begin_;
    const void* nl = std::memchr(buf_.data() + scanFrom, '\n', end_ - scanFrom);
    if (nl != nullptr) {
      std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      std::size_t kept = content(start, len);
      // The content without its CR is what must fit, so kKeptLength bytes plus CR LF still pass
      // whole.
      if (kept > kKeptLength) return cutLine();
      begin_ += len + 1;
      return std::string_view(start, kept);
    }
    std::size_t pending = end_ - begin_;
    // More than kKeptLength + 1 bytes with no LF is too long even if the LF follows a CR, and
    // waiting for more could fill the buffer.
    if (pending > kKeptLength + 1) return cutLine();
    if (!fill()) {
      // With nothing pending there is no line, so a file ending in LF gives no empty last line.
      if (end_ == begin_) return std::nullopt;
      // A last line without its line end.
      start = buf_.data() + begin_;
      std::size_t kept = content(start, end_ - begin_);
      if (kept > kKeptLength) return cutLine();
      begin_ = end_;
      return std::string_view(start, kept);
    }
    // fill may have moved begin_ to 0; the scan resumes just past the bytes already searched.
    scanFrom = begin_ + pending;
  }
}

std::string_view LineInput::cutLine() {
  // Copied out because the loop below reads on into buf_ and overwrites it.
  kept_.assign(buf_.data() + begin_, kKeptLength);
  lineCut_ = true;
  begin_ += kKeptLength;
  for (;;) {
    const void* nl = std::memchr(buf_.data() + begin_, '\n', end_ - begin_);
    if (nl != nullptr) {
      begin_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.data()) + 1;
      break;
    }
    // No LF in what is buffered: all of it is dropped, and fill reads the next chunk into the
    // emptied buffer.
    begin_ = end_;
    if (!fill()) break;
  }
  return kept_;
}

std::string_view LineInput::requireLine() {
  auto line = nextLine();
  if (!line) endOfFileFault();
  return *line;
}

void LineInput::rewind() {
  platform::rewindFile(fd_);
  begin_ = end_ = 0;
  eof_ = false;
  lines_ = 0;
  lastLine_ = {};
}

void LineInput::endOfFileFault() const { throw Fault(FaultKind::EndOfFile, unit_, name_); }
void LineInput::conversionFault() const { throw Fault(FaultKind::Conversion, unit_, name_); }

bool parseFreeInteger(std::string_view token, std::int32_t& value) {
  // One optional sign, then digits only ("+-5" is no number).
  const std::size_t sign = !token.empty() && (token.front() == '+' || token.front() == '-') ? 1 : 0;
  // A sign alone, or a sign followed by a non-digit, fails here.
  if (token.size() == sign || token[sign] < '0' || token[sign] > '9') return false;
  // std::from_chars accepts '-' but not '+', so a '+' is dropped first.
  if (token.front() == '+') token.remove_prefix(1);
  auto res = std::from_chars(token.data(), token.data() + token.size(), value);
  // 2147483648 fails through ec; "12x" fails through ptr.
  return res.ec == std::errc() && res.ptr == token.data() + token.size();
}

bool parseFreeDouble(std::string_view token, double& value) {
  // Accepts [sign] digits [. digits] [exponent], the exponent being a letter
  // E, D or Q with an optional sign and digits, or a sign and digits alone.
  std::string text;
  std::size_t i = 0;
  auto digitsAt = [&](std::size_t& j) {
    std::size_t from = j;
    while (j < token.size() && token[j] >= '0' && token[j] <= '9') text += token[j++];
    return j - from;
  };
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    if (token[i] == '-') text += '-';
    ++i;
  }
  std::size_t mantissa = digitsAt(i);
  if (i < token.size() && token[i] == '.') {
    text += '.';
    ++i;
    mantissa += digitsAt(i);
  }
  // A digit is needed before or after the point: ".5" and "5." pass, "." does not.
  if (mantissa == 0) return false;
  if (i < token.size()) {
    char c = token[i];
    bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (!letter && c != '+' && c != '-') return false;
    if (letter) ++i;
    // Every exponent form becomes 'e': "1.5D3", "1.5q+3" and "1.5+3" all reach std::from_chars as
    // "1.5e3" or "1.5e+3", that is 1500.
    text += 'e';
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) text += token[i++];
    if (digitsAt(i) == 0) return false;
  }
  if (i != token.size()) return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

void readFree(LineInput& in, std::initializer_list<FreeTarget> targets) {
  // `target` persists across lines, so the values of one read may span several lines.
  auto target = targets.begin();
  while (target != targets.end()) {
    std::string_view line = in.requireLine();
    std::size_t i = 0;
    auto skipBlanks = [&] {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    for (;;) {
      skipBlanks();
      if (i >= line.size()) {
        // Values go on on the next line, unless this one was cut.
        if (in.lineCut()) throw Fault(FaultKind::RecordTooLong, in.unit(), in.name());
        break;
      }
      char c = line[i];
      if (c == '/') return;
      if (c == ',') {  // an empty value leaves its target unchanged
        ++i;
        // "1,,3" read into a, b, c sets a to 1 and c to 3, and leaves b as it was.
        if (++target == targets.end()) return;
        continue;
      }
      std::size_t from = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '/') ++i;
      // A value running into the cut end of an over-long line may go on beyond it.
      if (i >= line.size() && in.lineCut()) throw Fault(FaultKind::RecordTooLong, in.unit(), in.name());
      std::string_view token = line.substr(from, i - from);
      bool ok = std::visit(
          [&](auto* p) {
            if constexpr (std::is_same_v<decltype(p), std::int32_t*>) return parseFreeInteger(token, *p);
            else return parseFreeDouble(token, *p);
          },
          *target);
      if (!ok) in.conversionFault();
      skipBlanks();
      // One comma after a value is its separator, so "1, 2" and "1 2" read alike.
      if (i < line.size() && line[i] == ',') ++i;
      if (++target == targets.end()) return;
    }
  }
}

std::string readText(LineInput& in, std::size_t width) {
  std::string_view line = in.requireLine();
  // Width 5 reads "ab" as "ab   ".
  std::string text(line.substr(0, width));
  text.resize(width, ' ');
  return text;
}

bool parseIntegerField(std::string_view field, std::int32_t& value) {
  long long v = 0;
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  for (char c : field) {
    // Blanks anywhere are dropped: " 1 2" reads 12, and an empty field reads 0.
    if (c == ' ' || c == '\t') continue;
    if ((c == '+' || c == '-') && !signSeen && !digitSeen) {
      signSeen = true;
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return false;
    digitSeen = true;
    v = v * 10 + (c - '0');
    // The bound lets the magnitude of the most negative int32 through; the check after the sign
    // refuses 2147483648 as a positive value.
    if (v > 2147483648LL) return false;
  }
  // A sign with no digits is no number.
  if (signSeen && !digitSeen) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

void readIntegerFields(LineInput& in, int width, std::span<std::int32_t> values) {
  std::string_view line = in.requireLine();
  std::size_t w = static_cast<std::size_t>(width);
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Field k is columns k*width to k*width+width-1. With width 5, "   12    7" gives 12 and 7,
    // and any field past the line's end reads 0.
    std::size_t at = k * w;
    std::string_view field = at < line.size() ? line.substr(at, w) : std::string_view();
    if (!parseIntegerField(field, values[k])) in.conversionFault();
  }
}

std::string quotedLine(std::string_view line) {
  constexpr std::size_t kShown = 60;
  // A byte-order mark (an editor saving as UTF-8 puts one first) is invisible
  // in the quote; it is named instead.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string text = "'";
  if (line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
    text = "a byte-order mark, then '";
  }
  for (char c : line.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL become '?'; every other byte, code page 932 bytes among them, is
    // copied.
    text += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  text += line.size() > kShown ? "...'" : "'";
  return text;
}

std::string fileNameFromField(std::string_view field) {
  std::string name(field.substr(0, kNameWidth));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace gw
