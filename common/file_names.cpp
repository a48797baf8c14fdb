#include "file_names.hpp"

#include "platform.hpp"

namespace gw {

namespace {

// Where the last folder of `name` ends: the position after its last separator.
std::size_t lastFolderEnd(std::string_view name, NameSyntax syntax) {
  if (syntax == NameSyntax::Posix) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t end = name.size() >= 2 && letter(name[0]) && name[1] == ':' ? 2 : 0;
  // From the front, so that a character's second byte is never read as one of its own.
  for (std::size_t at = end; at < name.size(); ++at) {
    const char c = name[at];
    if (platform::isCp932LeadByte(static_cast<unsigned char>(c))) {
      ++at;
    } else if (c == '/' || c == '\\') {
      end = at + 1;
    }
  }
  return end;
}

}  // namespace

std::string fileStem(std::string_view name, NameSyntax syntax) {
  std::string_view file = name.substr(lastFolderEnd(name, syntax));
  // Windows drops the dots and blanks that end a name ("RUN.RES." is RUN.RES).
  if (syntax == NameSyntax::Windows && file != "." && file != "..") {
    const std::size_t kept = file.find_last_not_of(". ");
    if (kept != std::string_view::npos) file = file.substr(0, kept + 1);
  }
  // No trail byte of code page 932 is a dot, so the last dot is a dot.
  const std::size_t dot = file.rfind('.');
  if (file == ".." || dot == std::string_view::npos || dot == 0) return std::string(file);
  return std::string(file.substr(0, dot));
}

bool isPlainFileName(std::string_view name) {
  // No trail byte of code page 932 is a ':', so any ':' is one.
  return lastFolderEnd(name, NameSyntax::Windows) == 0 && name.find(':') == std::string_view::npos;
}

std::string pathInFolder(const std::string& folder, const std::string& name, NameSyntax syntax) {
  if (folder.empty() || lastFolderEnd(folder, syntax) == folder.size()) return folder + name;
  return folder + "/" + name;
}

}  // namespace gw
