/*
 * Parses the postvtk command line into an Options value and throws UsageError with a readable
 * message for anything it refuses. parseOptions reads the arguments once, from left to right. A
 * bare argument is the single result file. A value goes to its option either after '=' (long
 * options only) or as the next argument. The parse helpers check values such as CRS codes, dates,
 * shifts, units and step lists, and put them in a normal form. After the loop, options are checked
 * against each other. defaultBase and helpText supply the default file stem and the usage text.
 */
#include "options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "ascii_case.hpp"
#include "file_names.hpp"
#include "platform.hpp"

namespace gw::postvtk {

namespace {

// "1,5,-2" into step numbers; every item must be a whole 32-bit integer.
std::vector<std::int32_t> parseNumbers(std::string_view text) {
  // Each comma-separated item is parsed on its own, so "1,5,-2" gives {1, 5, -2}.
  std::vector<std::int32_t> numbers;
  std::size_t at = 0;
  while (true) {
    std::size_t comma = text.find(',', at);
    // The item runs from `at` up to the next comma, or to the end for the last item.
    std::string_view item = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    // An empty item is refused, as in "", "1,,2" or a trailing "1,". So is a partly numeric item
    // such as "3x", a leading '+' (from_chars does not take it), and a value outside the 32-bit
    // range.
    if (item.empty() || ec != std::errc() || end != item.data() + item.size()) {
      throw UsageError("--steps takes all, last or step numbers separated by commas, not '" +
                       std::string(text) + "'");
    }
    numbers.push_back(value);
    if (comma == std::string_view::npos) break;
    // The search resumes just past the comma.
    at = comma + 1;
  }
  return numbers;
}

// Checks the --name stem and throws when it is unusable. It returns nothing.
void checkBase(const std::string& base) {
  if (base.empty()) throw UsageError("--name needs a file name stem, not an empty one");
  // No folder or drive on either system: the collection file names its step
  // files relative to itself.
  if (base == "." || base == ".." || !isPlainFileName(base)) {
    throw UsageError("--name takes a plain file name stem without '/', '\\' or ':', not '" + base +
                     "' (use -o for the directory)");
  }
}

// An empty text counts as not all digits.
bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The number of digits `text` holds at `at`, or -1 when they are not all digits.
int digitsAt(const std::string& text, std::size_t at, std::size_t count) {
  // The bounds test comes first, so substr is never clipped to fewer than `count` characters.
  if (at + count > text.size() || !allDigits(std::string_view(text).substr(at, count))) return -1;
  // stoi cannot fail here: the slice is all digits and at most four long in every call.
  return std::stoi(text.substr(at, count));
}

// This is the Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1..12; parseStart guarantees this because it tests the month before calling
  // here.
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// The options that only the netCDF file takes.
constexpr std::string_view kNetcdfOptions[] = {"--single", "--crs", "--shift", "--time-unit", "--start",
                                               "--length-unit"};

}  // namespace

// Accepts only "EPSG:" or "epsg:" followed by digits, and returns the code. Mixed case such as
// "Epsg:" is refused.
std::int32_t parseCrs(const std::string& text) {
  // The code part is everything after the five-character prefix, or empty when the text is shorter
  // than that.
  const std::string_view code = std::string_view(text).substr(text.size() < 5 ? text.size() : 5);
  // The text must be longer than the prefix, so at least one character of code follows it.
  const bool prefixed = text.size() > 5 && (text.compare(0, 5, "EPSG:") == 0 || text.compare(0, 5, "epsg:") == 0);
  std::int32_t value = 0;
  // At most six digits always fit in 32 bits, so the from_chars result needs no check. When this
  // branch is skipped, value stays 0.
  if (prefixed && allDigits(code) && code.size() <= 6) {
    std::from_chars(code.data(), code.data() + code.size(), value);
  }
  // A value of 0 covers both a malformed text and a code of all zeros such as "EPSG:000", and both
  // are refused.
  if (value <= 0) throw UsageError("--crs takes EPSG: and a code number, such as EPSG:6677, not '" + text + "'");
  return value;
}

// Returns the start date in the fixed form "YYYY-MM-DD HH:MM:SS". For example, "2024-03-09T06:30"
// becomes "2024-03-09 06:30:00".
std::string parseStart(const std::string& text) {
  // The lambda's string return type lets each `return refuse();` compile, but it always throws.
  auto refuse = [&]() -> std::string {
    throw UsageError("--start takes a date YYYY-MM-DD, with a time HH:MM or HH:MM:SS after 'T' or a blank if "
                     "wanted, not '" + text + "'");
  };
  // These are read before the length checks. digitsAt bounds-checks itself and gives -1 for a
  // short text, which the test below refuses.
  const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  // The size test runs first, so text[4] and text[7] are only read when they exist. The month
  // range is tested before daysInMonth, which indexes by month. Year 0000 is refused.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || year < 1 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    return refuse();
  }
  int hour = 0, minute = 0, second = 0;
  if (text.size() > 10) {
    // Only lengths 16 (HH:MM) and 19 (HH:MM:SS) pass. text[13] is read only after the length test,
    // so it always exists.
    if ((text[10] != 'T' && text[10] != ' ') || (text.size() != 16 && text.size() != 19) || text[13] != ':') {
      return refuse();
    }
    hour = digitsAt(text, 11, 2);
    minute = digitsAt(text, 14, 2);
    // If a 19-character text has no ':' at position 16, the seconds become -1, which the next test
    // refuses. A 16-character text keeps 0 seconds.
    if (text.size() == 19) second = text[16] == ':' ? digitsAt(text, 17, 2) : -1;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return refuse();
  }
  // Formats 0..99 as two digits, so 6 becomes "06".
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  // The year is copied as typed; month and day are rebuilt from their values, as are hour, minute
  // and second.
  return text.substr(0, 4) + "-" + two(month) + "-" + two(day) + " " + two(hour) + ":" + two(minute) + ":" + two(second);
}

// Splits the text at the first comma into DX and DY, for example "40000,-12500.5".
void parseShift(const std::string& text, double& dx, double& dy) {
  const std::size_t comma = text.find(',');
  auto number = [&](std::string_view item, double& value) {
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    // Each part must be parsed completely, and "inf" and "nan" are refused even though from_chars
    // accepts them. A second comma, as in "1,2,3", leaves DY unparsed and is refused.
    return !item.empty() && ec == std::errc() && end == item.data() + item.size() && std::isfinite(value);
  };
  if (comma == std::string::npos || !number(std::string_view(text).substr(0, comma), dx) ||
      !number(std::string_view(text).substr(comma + 1), dy)) {
    throw UsageError("--shift takes two numbers DX,DY, such as 40000,-12500.5, not '" + text + "'");
  }
}

// Case is ignored and one trailing 's' is dropped, so "Hours" gives "hour". A lone "s" is kept
// whole and then refused. The result is always singular.
std::string parseTimeUnit(const std::string& text) {
  std::string unit = lowerCase(text);
  if (unit.size() > 1 && unit.back() == 's') unit.pop_back();
  if (unit != "second" && unit != "minute" && unit != "hour" && unit != "day") {
    throw UsageError("--time-unit takes second, minute, hour or day, not '" + text + "'");
  }
  return unit;
}

// The result file may come before, between or after the options.
Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  std::string netcdfOption;  // the first option given that only the netCDF file takes
  bool haveFile = false;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // The result file is any argument after "--", an empty argument, one not starting with '-', or
    // a lone "-".
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (haveFile) throw UsageError("one result file only; '" + options.resultFile + "' and '" + arg + "' given");
      options.resultFile = arg;
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Options with a value take it as the next argument or after '='.
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    // Only long options are split at '='. "-o=dir" stays whole and is refused as unknown.
    if (arg.rfind("--", 0) == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        // "--name=" gives an empty inline value, which the option's own check then handles.
        value = arg.substr(eq + 1);
        inlineValue = true;
      }
    }
    // Takes the option's value. A value taken from the next argument advances k, so the loop does
    // not read that argument again.
    auto takeValue = [&]() -> std::string {
      if (inlineValue) return value;
      if (k + 1 >= args.size()) throw UsageError(name + " needs a value");
      refuseOptionAsValue(name, args[k + 1]);
      return args[++k];
    };
    auto noValue = [&] {
      // A flag written with "=VALUE" is refused instead of the value being ignored.
      if (inlineValue) throw UsageError(name + " takes no value");
    };
    if (name == "-h" || name == "--help") {
      noValue();
      options.help = true;
    } else if (name == "--version") {
      noValue();
      options.version = true;
    } else if (name == "--ascii") {
      noValue();
      options.ascii = true;
    } else if (name == "--html") {
      noValue();
      options.html = true;
    } else if (name == "--html-only") {
      noValue();
      // The -only forms turn VTK output off. No later option turns it back on, so "--html-only
      // --html" still writes no VTK files.
      options.html = true;
      options.vtk = false;
    } else if (name == "--netcdf") {
      noValue();
      options.netcdf = true;
    } else if (name == "--netcdf-only") {
      noValue();
      options.netcdf = true;
      options.vtk = false;
    } else if (name == "--single") {
      noValue();
      options.netcdfSettings.single = true;
    } else if (name == "--crs") {
      options.netcdfSettings.epsg = parseCrs(takeValue());
    } else if (name == "--shift") {
      parseShift(takeValue(), options.netcdfSettings.shiftX, options.netcdfSettings.shiftY);
    } else if (name == "--time-unit") {
      options.netcdfSettings.timeUnit = parseTimeUnit(takeValue());
    } else if (name == "--start") {
      options.netcdfSettings.start = parseStart(takeValue());
    } else if (name == "--length-unit") {
      std::string unit = takeValue();
      bool letters = !unit.empty() && unit.size() <= 16;
      for (char c : unit) letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
      if (!letters) {
        throw UsageError("--length-unit takes a unit symbol of at most 16 letters, such as m or ft, not '" + unit + "'");
      }
      options.netcdfSettings.lengthUnit = unit;
    } else if (name == "-o" || name == "--output-dir") {
      options.outDir = takeValue();
      // Leaving out the value entirely is caught by takeValue; this catches "-o=" and an empty
      // next argument.
      if (options.outDir.empty()) throw UsageError(name + " needs a directory name");
    } else if (name == "--name") {
      options.base = takeValue();
      checkBase(options.base);
    } else if (name == "--time") {
      std::string choice = takeValue();
      if (choice != "value" && choice != "index") throw UsageError("--time takes value or index, not '" + choice + "'");
      options.time = choice == "index" ? TimeChoice::Index : TimeChoice::Value;
    } else if (name == "--steps") {
      std::string choice = takeValue();
      // Each --steps replaces any earlier one, and the list is cleared so that a later "all" or
      // "last" leaves no stale numbers.
      options.numbers.clear();
      if (choice == "all") {
        options.steps = StepChoice::All;
      } else if (choice == "last") {
        options.steps = StepChoice::Last;
      } else {
        options.steps = StepChoice::Numbered;
        options.numbers = parseNumbers(choice);
      }
    } else {
      // The message quotes the whole argument, including any "=VALUE".
      throw UsageError("unknown option '" + arg + "'");
    }
    // This is reached only for known options, since unknown ones have already thrown. The first
    // netCDF-only option given is kept for the message below.
    for (std::string_view only : kNetcdfOptions) {
      if (name == only && netcdfOption.empty()) netcdfOption = name;
    }
  }
  // --help and --version need no result file.
  if (!options.help && !options.version && !haveFile) throw UsageError("no result file given");
  // --ascii only affects VTK output, so it is refused when an -only option has removed that
  // output.
  if (options.ascii && !options.vtk) {
    throw UsageError("--ascii sets how the VTK files hold their values; --html-only and --netcdf-only write none");
  }
  if (!netcdfOption.empty() && !options.netcdf) {
    throw UsageError(netcdfOption + " sets the netCDF file: give it with --netcdf or --netcdf-only");
  }
  return options;
}

// Falls back to "result" when the stem from the file name is empty, "." or "..". Otherwise the
// output files would be named after a directory.
std::string defaultBase(const std::string& resultFile) {
  std::string stem = platform::fileStem(resultFile);
  if (stem.empty() || stem == "." || stem == "..") stem = "result";
  return stem;
}

// Returns a string literal, so the pointer stays valid for the whole run.
const char* helpText() {
  return "usage: postvtk RESULT_FILE [-o OUTDIR] [--steps all|last|N,...] [--name BASE] [--time value|index]\n"
         "               [--ascii] [--html | --html-only] [--netcdf | --netcdf-only] [netCDF options]\n"
         "\n"
         "Writes the time steps of a groundwater flow result file as VTK XML unstructured\n"
         "grids (one BASE_NNNN.vtu per step, NNNN the position of the step block in the\n"
         "file) and the collection BASE.pvd that gives each its TIME; open BASE.pvd in\n"
         "ParaView to see the run as a time series. Also, or instead, a page for any web\n"
         "browser (BASE.html) and a netCDF file for GIS and Python (BASE.nc).\n"
         "\n"
         "  -o, --output-dir OUTDIR  directory of the written files (default: the current\n"
         "                           directory; created when missing)\n"
         "  --steps all              every step block (default)\n"
         "  --steps last             the last step block only (the last whole one in\n"
         "                           a file cut short, such as one still being written)\n"
         "  --steps N,...            every step block whose step number LA is one of these\n"
         "  --name BASE              file name stem (default: the result file name without\n"
         "                           its extension)\n"
         "  --time value             each step at its TIME (default)\n"
         "  --time index             each step at its position in the file (NNNN), for\n"
         "                           runs whose TIME does not rise from step to step\n"
         "  --ascii                  values as text, for inspection (default: raw binary)\n"
         "  --html                   also write BASE.html, a view of the selected steps\n"
         "                           for any web browser (see below)\n"
         "  --html-only              write BASE.html only, no .vtu or .pvd files\n"
         "  --netcdf                 also write BASE.nc, the mesh and every selected step in\n"
         "                           one netCDF file (UGRID conventions): a mesh layer in\n"
         "                           QGIS, a dataset in xarray, a mesh in ParaView\n"
         "  --netcdf-only            write BASE.nc only, no .vtu or .pvd files\n"
         "  -h, --help               this text\n"
         "  --version                the program's release\n"
         "netCDF options:\n"
         "  --crs EPSG:CODE          the coordinate system of X and Y, e.g. EPSG:6677\n"
         "  --shift DX,DY            add DX to every X and DY to every Y\n"
         "  --time-unit UNIT         the unit of TIME: second (default), minute, hour, day\n"
         "  --start DATE             the date TIME counts from: YYYY-MM-DD, or with a time\n"
         "                           YYYY-MM-DDTHH:MM[:SS] (default 2000-01-01)\n"
         "  --length-unit UNIT       the model's unit of length (default m)\n"
         "  --single                 values as 32-bit reals, half the size (coordinates and\n"
         "                           times stay 64-bit); by default every value is the\n"
         "                           result file's 64-bit real, bit for bit\n"
         "\n"
         "Points carry H, Q, BL, the node averages of the element velocities over the\n"
         "active elements (velocity, D_velocity and their magnitudes), ISTAT, AUX and\n"
         "NCODE; cells carry velocity (DVX/D, DVY/D), D_velocity (DVX, DVY), D, the\n"
         "property number, the element number, ELV and active (1 when the property\n"
         "number is above 0); the field data carries TimeValue, TIME, step (LA) and\n"
         "TITLE. A value that is not a finite number (the velocity of an element with\n"
         "D = 0) is written as NaN. Every element is kept, inactive ones too, a fourth\n"
         "corner of 0 making a triangle; an element with a corner number outside\n"
         "1..NUMNP is left out with a warning. A step whose TIME is not above the one\n"
         "before gets a warning. A progress line is shown on standard error when it is\n"
         "a terminal.\n"
         "\n"
         "BASE.html is one self-contained file (no network needed) that opens by\n"
         "double-click: the mesh coloured by H, Q, the velocity magnitude or D of a step,\n"
         "a colour bar, a slider and play button over the steps, pan (drag), zoom (wheel)\n"
         "and the node and element under the pointer with their values. Values are held\n"
         "as 32-bit reals.\n"
         "\n"
         "BASE.nc: the mesh is the active elements (an inactive element is a hole);\n"
         "nodes carry H, Q, ISTAT, the node means of the velocities, AUX, BL, NCODE;\n"
         "faces the velocity, D, the property number, ELV and the element number; every\n"
         "element, inactive ones too, keeps DVX, DVY and D by its number (element_*).\n"
         "Steps are placed at TIME in UNIT since DATE, as GIS programs take them.\n"
         "\n"
         "Exit status: 0 written; 1 no selected step in the file, nothing written;\n"
         "2 bad command line or a fault in reading or writing a file. A fault after step\n"
         "files were written still writes BASE.pvd, listing those files, and BASE.nc,\n"
         "holding those steps.\n"
         "See README.md for more.\n";
}

}  // namespace gw::postvtk
