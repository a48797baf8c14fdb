// The result file's title as the files of postvtk carry it.
#pragma once

#include <string>

#include "platform.hpp"

namespace gw::postvtk {

// The title without its blank padding, as UTF-8 text (VTK XML and netCDF text
// are UTF-8; the title is code page 932); a NUL byte shows as a blank.
inline std::string titleText(const std::string& title) {
  std::string text = title.substr(0, title.find_last_not_of(' ') + 1);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return platform::cp932ToUtf8(text);
}

}  // namespace gw::postvtk
