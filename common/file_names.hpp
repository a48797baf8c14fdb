// File names built by the programs.
#pragma once

#include <string>
#include <string_view>

namespace gw {

// How a system splits a file name into folders.
enum class NameSyntax {
  Posix,    // '/' separates folders
  Windows,  // '/' and '\' separate folders, but not as the second byte of a code
            // page 932 character (表 is 0x95 0x5C); "C:" before a name is a drive
};

// The name of a file without its folders and without its extension: "out/run.res"
// gives "run". A name that starts with its only dot (".res"), "." and ".." keep
// their dots; a name that ends with a separator gives "". On Windows the dots and
// blanks that end a name are no part of it ("run.res." gives "run").
std::string fileStem(std::string_view name, NameSyntax syntax);

// Whether the name is a file name alone under either system's syntax: no folder
// separator (a code page 932 character whose second byte is that of '\' is no
// separator) and no ':' (a drive, or another stream of a file, on Windows).
bool isPlainFileName(std::string_view name);

// The name of the file `name` in `folder` (empty: the current directory). Joined
// with '/' on every system, so that the names in messages are the same bytes on
// Linux and on Windows, unless the folder ends with a separator already, or on
// Windows is a drive alone ("Y:" is the current folder of drive Y, and "Y:/"
// would be its root).
std::string pathInFolder(const std::string& folder, const std::string& name, NameSyntax syntax);

}  // namespace gw
