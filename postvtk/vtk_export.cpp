/*
 * Turns a mesh and its result steps into VTK XML unstructured-grid (.vtu) files, plus a .pvd
 * collection that lists them by time. An Encoder packs each array either as text or as raw
 * little-endian bytes, with non-finite doubles written as NaN. buildMeshArrays encodes once the
 * parts that do not change between steps. StepWriter then refills its per-step arrays in place on
 * each write, and writeUnstructuredGrid streams the XML through an OutputFile that ends with
 * commit. In Binary, the XML header gives each array an offset, and the array's byte count and
 * bytes follow in an appended section after the XML.
 */
#include "vtk_export.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

#include "output_file.hpp"
#include "platform.hpp"
#include "title_text.hpp"
#include "node_averages.hpp"

namespace gw::postvtk {

namespace {

// Stores `count` values at `dst` as little-endian bytes.
template <typename T>
void storeLittleEndian(char* dst, const T* values, std::size_t count) {
  // On a little-endian host the bytes are already in order, and one-byte types have no order, so
  // one memcpy is enough. A count of 0 skips the copy, so the pointer of an empty vector never
  // reaches memcpy.
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    if (count > 0) std::memcpy(dst, values, count * sizeof(T));
  } else {
    // On a big-endian host each value's bytes are reversed: an int32 held as B0 B1 B2 B3 is stored
    // as B3 B2 B1 B0.
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char bytes[sizeof(T)];
      std::memcpy(bytes, &values[i], sizeof(T));
      for (std::size_t b = 0; b < sizeof(T); ++b) dst[i * sizeof(T) + b] = static_cast<char>(bytes[sizeof(T) - 1 - b]);
    }
  }
}

// Appends `count` values to `out` as little-endian bytes.
template <typename T>
void appendLittleEndian(std::string& out, const T* values, std::size_t count) {
  // The string grows first and the values are written into the new tail, so the content already
  // there stays before them.
  const std::size_t at = out.size();
  out.resize(at + count * sizeof(T));
  storeLittleEndian(out.data() + at, values, count);
}

// Every non-finite value, infinities and NaNs of either sign, is written as this one NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool allFinite(const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Appends doubles as little-endian bytes, NaN in place of every value that is
// not a finite number.
void appendFloat64(std::string& out, const double* values, std::size_t count) {
  // Everything is copied first, and then only the slots of non-finite values are overwritten. For
  // example, {-inf, 2.0} gives 16 bytes: the first 8 are this NaN and the last 8 are 2.0.
  const std::size_t at = out.size();
  appendLittleEndian(out, values, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) storeLittleEndian(out.data() + at + i * sizeof(double), &kNaN, 1);
  }
}

template <typename T>
void appendNumber(std::string& out, T value) {
  // to_chars without a format gives the shortest text that reads back as the same value, for
  // example 1.0/3.0 as 0.3333333333333333 and 1e300 as 1e+300. 32 chars hold that for a double or
  // for the integer types used here.
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// Values in text, `perLine` to a line; "nan" for a value that is not a finite number.
template <typename T>
std::string asText(const T* values, std::size_t count, std::size_t perLine) {
  std::string out;
  out.reserve(count * 20);
  for (std::size_t i = 0; i < count; ++i) {
    // A separator goes before every value but the first. It is a newline when i is a multiple of
    // perLine, else a space, so perLine 3 with six values gives "a b c\nd e f".
    if (i > 0) out += i % perLine == 0 ? '\n' : ' ';
    if constexpr (std::is_floating_point_v<T>) {
      // Infinity and NaN of either sign become "nan", matching the NaN that binary output stores.
      if (!std::isfinite(values[i])) {
        out += "nan";
        continue;
      }
    }
    // Unary plus promotes uint8_t to int, so a byte is formatted as a number such as 65.
    appendNumber(out, +values[i]);
  }
  return out;
}

constexpr std::size_t kScalarsPerLine = 6;

// Values to a line in text: one tuple of a vector, six scalars.
std::size_t perLine(int components) { return components > 1 ? static_cast<std::size_t>(components) : kScalarsPerLine; }

// This is the 8-byte size that comes before each array in the appended data, as the UInt64
// header_type in the file header declares.
void appendUInt64(std::string& out, std::uint64_t value) { appendLittleEndian(out, &value, 1); }

// One XML element (FieldData, PointData, CellData, Points or Cells) and its arrays in output
// order. attributes is pasted right after the tag, so it must start with a space when it is not
// empty.
struct ArraySection {
  const char* tag;             // PointData, CellData, ...
  const char* attributes;      // extra attributes of the section element
  // These are borrowed pointers: the arrays must outlive the writeUnstructuredGrid call that reads
  // them.
  std::vector<const DataArray*> arrays;
};

// The .vtu text of one piece: the sections in order; in Binary the values of every
// array follow in the appended data section, in the order of the arrays.
void writeUnstructuredGrid(OutputFile& out, Encoding encoding, std::int32_t points, std::int32_t cells,
                           const ArraySection& field, const std::vector<ArraySection>& sections) {
  const bool binary = encoding == Encoding::Binary;
  // This is the running byte position in the appended data. Each array takes 8 header bytes plus
  // its content, so arrays of 16 and 40 bytes get offsets 0 and 24, and the next array gets 64.
  std::uint64_t offset = 0;
  std::vector<const DataArray*> appended;
  // Writes one opening tag. It returns true when the values must follow inline (Ascii). In Binary
  // it returns false: the tag closes itself with an offset, and the array is queued for the
  // appended data.
  auto element = [&](std::string& xml, const DataArray& array, const char* indent, bool oneTuple) {
    xml += indent;
    xml += '<';
    xml += array.tag();
    xml += " type=\"";
    xml += array.type;
    xml += '"';
    if (!array.name.empty()) {
      xml += " Name=\"";
      xml += array.name;
      xml += '"';
    }
    // NumberOfComponents is left out for scalars, which VTK readers take as 1.
    if (array.components != 1) {
      xml += " NumberOfComponents=\"";
      appendNumber(xml, array.components);
      xml += '"';
    }
    // Field-data arrays have no point or cell count to size them, so each one states a single
    // tuple.
    if (oneTuple) xml += " NumberOfTuples=\"1\"";
    if (binary) {
      xml += " format=\"appended\" offset=\"";
      appendNumber(xml, offset);
      xml += "\"/>\n";
      // The offset uses the content size at this moment. The appended loop below must therefore
      // write these same arrays, unchanged and in this order.
      offset += 8 + array.content().size();
      appended.push_back(&array);
      return false;
    }
    xml += " format=\"ascii\">\n";
    return true;
  };

  std::string xml;
  xml += "<?xml version=\"1.0\"?>\n";
  // Little-endian byte order and UInt64 sizes match what storeLittleEndian and appendUInt64
  // produce.
  xml += "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n";
  xml += "  <UnstructuredGrid>\n";
  // Inline arrays are written as they come: the text so far, the values, the close tag.
  auto section = [&](const ArraySection& s, const char* indent, const char* arrayIndent, bool oneTuple) {
    xml += indent;
    xml += '<';
    xml += s.tag;
    xml += s.attributes;
    xml += ">\n";
    for (const DataArray* array : s.arrays) {
      if (element(xml, *array, arrayIndent, oneTuple)) {
        // The text so far is flushed before the values, so a large array goes out from its own
        // storage without first being appended to xml.
        out.write(xml);
        xml.clear();
        out.write(array->content());
        xml += '\n';
        xml += arrayIndent;
        xml += "</";
        xml += array->tag();
        xml += ">\n";
      }
    }
    xml += indent;
    xml += "</";
    xml += s.tag;
    xml += ">\n";
  };
  // Field data comes before the Piece, at the grid level, with one tuple per array.
  section(field, "    ", "      ", true);
  xml += "    <Piece NumberOfPoints=\"";
  appendNumber(xml, points);
  xml += "\" NumberOfCells=\"";
  appendNumber(xml, cells);
  xml += "\">\n";
  // Sections go out in the caller's order, and offsets follow that order, because element assigns
  // them as it meets each array.
  for (const ArraySection& s : sections) section(s, "      ", "        ", false);
  xml += "    </Piece>\n";
  xml += "  </UnstructuredGrid>\n";
  if (binary) {
    // The underscore marks where the raw bytes start. Each queued array then follows as an 8-byte
    // size and its bytes, in the order its offset was given.
    xml += "  <AppendedData encoding=\"raw\">\n   _";
    out.write(xml);
    for (const DataArray* array : appended) {
      std::string header;
      appendUInt64(header, array->content().size());
      out.write(header);
      out.write(array->content());
    }
    // assign and not +=, because the earlier text has already been written.
    xml.assign("\n  </AppendedData>\n");
  }
  xml += "</VTKFile>\n";
  out.write(xml);
}

}  // namespace

// Gives the shortest text that reads back as the same double, for example 0.1 as "0.1".
std::string formatDouble(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

// Replaces the five XML special characters with entities, so the text can go inside a quoted
// attribute. All other bytes, multi-byte text included, pass through unchanged.
std::string xmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Builds a named Float64 array. refill may leave the array referring to the caller's values, so
// that view is copied into payload, and the returned array owns its bytes.
DataArray Encoder::float64(std::string name, int components, const double* values, std::size_t tuples) {
  DataArray array{"Float64", std::move(name), components, {}, {}};
  refill(array, values, tuples);
  if (array.external.data() != nullptr) {  // a copy: the values need not outlive the call
    array.payload.assign(array.external);
    array.external = {};
  }
  return array;
}

// Re-encodes into an existing array after clearing both storage forms. Ascii gives text. Binary on
// a little-endian host with all values finite only points external at the caller's memory, so the
// caller must keep the values alive and in place until they are written; later changes to them
// show in the output. In every other case the bytes are copied, with NaN for non-finite values.
void Encoder::refill(DataArray& array, const double* values, std::size_t tuples) {
  // Tuples times components: 5 nodes of a 3-component vector give 15 doubles.
  const std::size_t count = tuples * static_cast<std::size_t>(array.components);
  array.external = {};
  array.payload.clear();
  if (encoding_ == Encoding::Ascii) {
    array.payload = asText(values, count, perLine(array.components));
  } else if (std::endian::native == std::endian::little && count > 0 && allFinite(values, count)) {
    array.external = std::string_view(reinterpret_cast<const char*>(values), count * sizeof(double));
  } else {
    appendFloat64(array.payload, values, count);
  }
}

// Same paths as the double refill, but with no NaN step, since integers are always finite.
void Encoder::refill(DataArray& array, const std::int32_t* values, std::size_t count) {
  array.external = {};
  array.payload.clear();
  if (encoding_ == Encoding::Ascii) {
    array.payload = asText(values, count, kScalarsPerLine);
  } else if (std::endian::native == std::endian::little && count > 0) {
    array.external = std::string_view(reinterpret_cast<const char*>(values), count * sizeof(std::int32_t));
  } else {
    appendLittleEndian(array.payload, values, count);
  }
}

// Always copies into payload, so the values may go away after the call. refill does not give this
// guarantee.
DataArray Encoder::int32(std::string name, const std::int32_t* values, std::size_t count) {
  DataArray array{"Int32", std::move(name), 1, {}, {}};
  if (encoding_ == Encoding::Binary) {
    appendLittleEndian(array.payload, values, count);
  } else {
    array.payload = asText(values, count, kScalarsPerLine);
  }
  return array;
}

DataArray Encoder::uint8(std::string name, const std::uint8_t* values, std::size_t count) {
  DataArray array{"UInt8", std::move(name), 1, {}, {}};
  if (encoding_ == Encoding::Binary) {
    appendLittleEndian(array.payload, values, count);
  } else {
    array.payload = asText(values, count, kScalarsPerLine);
  }
  return array;
}

// A string is its bytes and a closing 0; text gives each byte as a number.
DataArray Encoder::string(std::string name, std::string_view text) {
  DataArray array{"String", std::move(name), 1, {}, {}};
  std::string bytes(text);
  bytes += '\0';
  if (encoding_ == Encoding::Binary) {
    array.payload = std::move(bytes);
  } else {
    std::vector<std::uint8_t> codes(bytes.begin(), bytes.end());
    // Using the byte count as the line length keeps every code on one line: "A b" gives "65 32 98
    // 0".
    array.payload = asText(codes.data(), codes.size(), codes.size());
  }
  return array;
}

// rowEnds are the running end offsets of the rows (the cell offsets), so the text puts each cell's
// corners on its own line. Binary has no lines and is plain int32. Values 0 1 2 3 1 4 2 with ends
// {4, 7} give "0 1 2 3\n1 4 2".
DataArray Encoder::int32Rows(std::string name, const std::vector<std::int32_t>& values,
                             const std::vector<std::int32_t>& rowEnds) {
  if (encoding_ == Encoding::Binary) return int32(std::move(name), values.data(), values.size());
  DataArray array{"Int32", std::move(name), 1, {}, {}};
  std::string& out = array.payload;
  std::size_t row = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      // A new row starts when i reaches the next end offset, and row only moves on then, so the
      // ends must rise.
      bool rowStarts = row < rowEnds.size() && i == static_cast<std::size_t>(rowEnds[row]);
      if (rowStarts) ++row;
      out += rowStarts ? '\n' : ' ';
    }
    appendNumber(out, values[i]);
  }
  return array;
}


// Encodes the parts of the grid that stay the same for every step: points with z set to 0, the
// connectivity of each drawable element, and per-node and per-cell mesh fields. Elements that
// drawable rejects are counted in leftOut, and the first one's number is kept. cellElements maps
// each cell index back to its 1-based element number for the per-cell step values.
MeshArrays buildMeshArrays(const Mesh& mesh, Encoder& encoder) {
  MeshArrays arrays;
  const std::size_t nodes = static_cast<std::size_t>(mesh.nodes());
  arrays.points = mesh.nodes();

  std::vector<double> coordinates(3 * nodes);
  for (std::size_t n = 0; n < nodes; ++n) {
    coordinates[3 * n] = mesh.x[n];
    coordinates[3 * n + 1] = mesh.y[n];
    coordinates[3 * n + 2] = 0.0;
  }

  std::vector<std::int32_t> connectivity, offsets, property;
  std::vector<double> elv;
  std::vector<std::uint8_t> types, active;
  const std::size_t elements = static_cast<std::size_t>(mesh.elements());
  connectivity.reserve(4 * elements);
  offsets.reserve(elements);
  types.reserve(elements);
  property.reserve(elements);
  elv.reserve(elements);
  active.reserve(elements);
  arrays.cellElements.reserve(elements);
  for (std::int32_t e = 1; e <= mesh.elements(); ++e) {
    if (!drawable(mesh, e)) {
      // The post-increment tests the old count, so firstLeftOut is set only for the first element
      // left out.
      if (arrays.leftOut++ == 0) arrays.firstLeftOut = e;
      continue;
    }
    const int k = drawnCorners(mesh, e);
    // Corners are 1-based in the mesh and 0-based in VTK, hence the -1.
    for (int c = 1; c <= k; ++c) connectivity.push_back(mesh.corner(e, c) - 1);
    // offsets holds the running end of each cell's corners: a quad followed by a triangle gives 4
    // and then 7.
    offsets.push_back(static_cast<std::int32_t>(connectivity.size()));
    // A corner count of 3 becomes a triangle, and any other count is written as a quad.
    types.push_back(k == 3 ? kVtkTriangle : kVtkQuad);
    property.push_back(mesh.property(e));
    elv.push_back(mesh.elv[static_cast<std::size_t>(e - 1)]);
    active.push_back(isActive(mesh, e) ? 1 : 0);
    arrays.cellElements.push_back(e);
  }
  arrays.cells = static_cast<std::int32_t>(arrays.cellElements.size());

  // The float64 and int32 calls copy, so these local vectors may go out of scope when the function
  // returns. Each point is one 3-component tuple.
  arrays.coordinates = encoder.float64("Points", 3, coordinates.data(), nodes);
  arrays.connectivity = encoder.int32Rows("connectivity", connectivity, offsets);
  arrays.offsets = encoder.int32("offsets", offsets.data(), offsets.size());
  arrays.types = encoder.uint8("types", types.data(), types.size());
  arrays.aux = encoder.float64("AUX", 1, mesh.aux.data(), nodes);
  arrays.bl = encoder.float64("BL", 1, mesh.bl.data(), nodes);
  arrays.ncode = encoder.int32("NCODE", mesh.ncode.data(), nodes);
  arrays.property = encoder.int32("property", property.data(), property.size());
  arrays.element = encoder.int32("element", arrays.cellElements.data(), arrays.cellElements.size());
  arrays.elv = encoder.float64("ELV", 1, elv.data(), elv.size());
  arrays.active = encoder.uint8("active", active.data(), active.size());
  arrays.title = encoder.string("TITLE", titleText(mesh.title));
  return arrays;
}

StepWriter::StepWriter(const Mesh& mesh, Encoding encoding)
    : source_(mesh), encoder_(encoding), mesh_(buildMeshArrays(mesh, encoder_)) {
  const std::size_t nodes = static_cast<std::size_t>(mesh_.points);
  const std::size_t cells = static_cast<std::size_t>(mesh_.cells);
  // The z slots of these vectors stay 0, because write only sets the x and y components.
  velocity_.assign(3 * nodes, 0.0);
  speed_.assign(nodes, 0.0);
  dVelocity_.assign(3 * nodes, 0.0);
  dSpeed_.assign(nodes, 0.0);
  cellVelocity_.assign(3 * cells, 0.0);
  cellDVelocity_.assign(3 * cells, 0.0);
  d_.assign(cells, 0.0);
  auto named = [](std::string name, int components) { return DataArray{"Float64", std::move(name), components, {}, {}}; };
  // The step arrays start empty and are refilled on each write. istat_ is Int32 and the rest are
  // Float64.
  istat_ = DataArray{"Int32", "ISTAT", 1, {}, {}};
  h_ = named("H", 1);
  q_ = named("Q", 1);
  velocityArray_ = named("velocity", 3);
  speedArray_ = named("velocity_magnitude", 1);
  dVelocityArray_ = named("D_velocity", 3);
  dSpeedArray_ = named("D_velocity_magnitude", 1);
  cellVelocityArray_ = named("velocity", 3);
  cellDVelocityArray_ = named("D_velocity", 3);
  dArray_ = named("D", 1);
}

// Writes one step's .vtu. It fills the point and cell buffers, refills the step arrays from them,
// and writes every section. In Binary the refilled arrays may refer to these buffers and to step's
// istat, h and q, so those must stay unchanged until the file is written.
void StepWriter::write(const Step& step, double timeValue, const std::string& path, int unit) {
  const std::size_t nodes = static_cast<std::size_t>(mesh_.points);
  const std::size_t cells = static_cast<std::size_t>(mesh_.cells);
  // Fills work_ with the node averages that the loop below reads.
  averageNodalVelocities(source_, step, work_);

  // Point values: node means of DVX/D, DVY/D (velocity) and of DVX, DVY (D_velocity).
  for (std::size_t i = 0; i < nodes; ++i) {
    velocity_[3 * i] = work_.wvxd[i];
    velocity_[3 * i + 1] = work_.wvyd[i];
    speed_[i] = magnitude(work_.wvxd[i], work_.wvyd[i]);
    dVelocity_[3 * i] = work_.wvx[i];
    dVelocity_[3 * i + 1] = work_.wvy[i];
    dSpeed_[i] = magnitude(work_.wvx[i], work_.wvy[i]);
  }
  // Cell values of the elements kept as cells.
  for (std::size_t c = 0; c < cells; ++c) {
    // cellElements is 1-based, so element e sits at index e-1 in the step's per-element vectors.
    const std::size_t e = static_cast<std::size_t>(mesh_.cellElements[c] - 1);
    const double d = step.d[e];
    // velocity is DVX/D and DVY/D. A zero D gives an infinite or NaN quotient, and the encoder
    // writes that as NaN.
    cellVelocity_[3 * c] = step.dvx[e] / d;
    cellVelocity_[3 * c + 1] = step.dvy[e] / d;
    cellDVelocity_[3 * c] = step.dvx[e];
    cellDVelocity_[3 * c + 1] = step.dvy[e];
    d_[c] = d;
  }

  // These field values are encoded by copying, so the local timeValue and step.time do not need to
  // outlive the call.
  timeValue_ = encoder_.float64("TimeValue", 1, &timeValue, 1);
  time_ = encoder_.float64("TIME", 1, &step.time, 1);
  number_ = encoder_.int32("step", &step.la, 1);
  encoder_.refill(istat_, step.istat.data(), nodes);
  encoder_.refill(h_, step.h.data(), nodes);
  encoder_.refill(q_, step.q.data(), nodes);
  encoder_.refill(velocityArray_, velocity_.data(), nodes);
  encoder_.refill(speedArray_, speed_.data(), nodes);
  encoder_.refill(dVelocityArray_, dVelocity_.data(), nodes);
  encoder_.refill(dSpeedArray_, dSpeed_.data(), nodes);
  encoder_.refill(cellVelocityArray_, cellVelocity_.data(), cells);
  encoder_.refill(cellDVelocityArray_, cellDVelocity_.data(), cells);
  encoder_.refill(dArray_, d_.data(), cells);

  ArraySection field{"FieldData", "", {&timeValue_, &time_, &number_, &mesh_.title}};
  // The attributes name the scalars and vectors that a viewer shows first for points and for
  // cells.
  std::vector<ArraySection> sections{
      {"PointData", " Scalars=\"H\" Vectors=\"velocity\"",
       {&h_, &q_, &mesh_.bl, &velocityArray_, &speedArray_, &dVelocityArray_, &dSpeedArray_, &istat_, &mesh_.aux,
        &mesh_.ncode}},
      {"CellData", " Scalars=\"property\" Vectors=\"velocity\"",
       {&cellVelocityArray_, &cellDVelocityArray_, &dArray_, &mesh_.property, &mesh_.element, &mesh_.elv,
        &mesh_.active}},
      {"Points", "", {&mesh_.coordinates}},
      {"Cells", "", {&mesh_.connectivity, &mesh_.offsets, &mesh_.types}},
  };
  // The file takes its place only at commit, so if anything throws before that, an earlier file of
  // the same name is left as it was.
  OutputFile out(path, unit);
  writeUnstructuredGrid(out, encoder_.encoding(), mesh_.points, mesh_.cells, field, sections);
  out.commit();
}

// Writes the .pvd index: one DataSet per entry, in the given order, with the entry's time and its
// file name.
void writeCollection(const std::string& path, int unit, const std::vector<CollectionEntry>& entries) {
  std::string xml;
  xml += "<?xml version=\"1.0\"?>\n";
  xml += "<VTKFile type=\"Collection\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n";
  xml += "  <Collection>\n";
  for (const CollectionEntry& entry : entries) {
    xml += "    <DataSet timestep=\"";
    xml += formatDouble(entry.time);
    xml += "\" group=\"\" part=\"0\" file=\"";
    xml += xmlEscape(platform::nameInUtf8(entry.file));  // XML text is UTF-8
    xml += "\"/>\n";
  }
  xml += "  </Collection>\n";
  xml += "</VTKFile>\n";
  OutputFile out(path, unit);
  out.write(xml);
  out.commit();
}

// Returns empty when every time is strictly above the one before it. Otherwise it describes the
// first pair that does not rise and counts the rest; a NaN time fails the > test and counts too.
// Times 1, 1, 0.5, 9 give two such steps: the second step is named, and the third adds "1 more".
std::string timeOrderWarning(const std::vector<CollectionEntry>& entries) {
  std::string first;
  std::size_t count = 0;
  for (std::size_t k = 1; k < entries.size(); ++k) {
    const CollectionEntry& before = entries[k - 1];
    const CollectionEntry& after = entries[k];
    if (after.time > before.time) continue;
    if (count++ == 0) {
      first = "step " + std::to_string(after.la) + " (" + after.file + ") has time " + formatDouble(after.time) +
              ", not above the time " + formatDouble(before.time) + " of step " + std::to_string(before.la) + " (" +
              before.file + ")";
    }
  }
  if (count == 0) return {};
  if (count > 1) first += ", and " + std::to_string(count - 1) + " more step(s) do not follow in time";
  return first + "; a viewer draws such steps at one time: --time index gives each step its position as its time";
}

}  // namespace gw::postvtk
