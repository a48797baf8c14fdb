/*
 * Writes a result file's mesh and its selected time steps as one netCDF file following CF and
 * UGRID conventions. SchemaBuilder declares the dimensions, global attributes and variables once,
 * in a fixed order. The UgridExport constructor creates the file with that schema and writes every
 * time-independent variable by walking a running variable index in the same order. Each addStep
 * call starts that index at the "time" variable, writes one record of the per-step variables in
 * order, and then ends the record. Faces are only the active, drawable elements, while the
 * element_* variables cover every element by its number. Adding, removing or moving a variable
 * means changing both the schema and the writes in step.
 */
#include "ugrid_export.hpp"

#include <cmath>
#include <limits>

#include "platform.hpp"
#include "title_text.hpp"

namespace gw::postvtk {

namespace {

using netcdf::Attribute;
using netcdf::Type;

// Dimensions, in the order of the schema.
enum Dim : std::size_t { kNode, kFace, kMaxFaceNodes, kElement, kTime };

// The value of a face corner that a triangle does not have.
constexpr std::int32_t kNoCorner = -1;

// NaN marks values that are not finite numbers, such as a division by D = 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value derived by division, NaN where it is not a finite number (D = 0), so
// that viewers leave it out of their colour ranges.
double finiteOrNaN(double value) { return std::isfinite(value) ? value : kNaN; }

// Turns a singular unit from parseTimeUnit into its plural, so "hour" becomes "hours" for the CF
// "units since date" text.
std::string plural(const std::string& timeUnit) { return timeUnit + "s"; }

// Unit symbols of time as units of measure take them.
std::string timeSymbol(const std::string& timeUnit) {
  if (timeUnit == "minute") return "min";
  if (timeUnit == "hour") return "h";
  if (timeUnit == "day") return "d";
  // Every other unit, "second" included, gets "s".
  return "s";
}

// Builds the netCDF schema. The position of each add call is the variable's index, which the
// writes in UgridExport count through with next().
class SchemaBuilder {
 public:
  SchemaBuilder(const Mesh& mesh, const NetcdfSettings& settings, std::size_t faces, const std::string& source)
      : settings_(settings) {
    const std::string& length = settings.lengthUnit;
    // With length "m" and unit "hour", velocity is "m/h" and D_velocity is "m2/h".
    const std::string velocity = length + "/" + timeSymbol(settings.timeUnit);
    const std::string dVelocity = length + "2/" + timeSymbol(settings.timeUnit);
    // --single affects only these value variables; coordinates, times and ISTAT are declared
    // Double whatever it says.
    const Type real = settings.single ? Type::Float : Type::Double;

    // The time dimension is given length 0; the steps are appended as records by addStep.
    schema_.dimensions = {{"node", static_cast<std::uint64_t>(mesh.nodes())},
                          {"face", faces},
                          {"max_face_nodes", 4},
                          {"element", static_cast<std::uint64_t>(mesh.elements())},
                          {"time", 0}};
    schema_.attributes = {
        netcdf::text("Conventions", "CF-1.8 UGRID-1.0"),
        netcdf::text("title", titleText(mesh.title)),
        netcdf::text("source", source),
        netcdf::text("comment",
                     "The faces of the mesh are the active elements (property number above 0); every element, "
                     "inactive ones too, keeps its values by its number on the element dimension (element_*)."),
    };

    // The mesh: its topology, coordinate system, nodes and faces.
    add("mesh", Type::Int, {},
        {netcdf::text("cf_role", "mesh_topology"), netcdf::text("long_name", "Mesh of the active elements"),
         netcdf::ints("topology_dimension", {2}), netcdf::text("node_coordinates", "node_x node_y"),
         netcdf::text("face_node_connectivity", "face_nodes"), netcdf::text("face_dimension", "face")});
    // This variable exists only with --crs. It moves every later index up by one, which the
    // constructor matches by writing a second scalar under the same condition.
    if (settings.epsg > 0) {
      const std::string code = "EPSG:" + std::to_string(settings.epsg);
      add("projected_coordinate_system", Type::Int, {},
          {netcdf::text("long_name", "Coordinate system of the mesh"), netcdf::ints("epsg", {settings.epsg}),
           netcdf::text("EPSG_code", code), netcdf::text("epsg_code", code)});
    }
    add("node_x", Type::Double, {kNode}, coordinate("projection_x_coordinate", "X"));
    add("node_y", Type::Double, {kNode}, coordinate("projection_y_coordinate", "Y"));
    // Corners are node numbers counted from 1. A triangle's missing fourth corner holds the fill
    // value -1.
    add("face_nodes", Type::Int, {kFace, kMaxFaceNodes},
        {netcdf::text("cf_role", "face_node_connectivity"),
         netcdf::text("long_name", "Corner nodes of each face, counter-clockwise, by node number"),
         netcdf::ints("start_index", {1}), netcdf::ints("_FillValue", {kNoCorner})});
    add("face_element", Type::Int, {kFace}, located("face", "Element number"));
    add("face_property", Type::Int, {kFace}, located("face", "Property number"));
    add("face_ELV", real, {kFace}, located("face", "ELV"));
    add("AUX", real, {kNode}, located("node", "AUX"));
    add("BL", real, {kNode}, located("node", "BL"));
    add("NCODE", Type::Int, {kNode}, located("node", "NCODE, node code"));
    // These are the four stored corners of every element, inactive ones included, copied without
    // change.
    add("element_nodes", Type::Int, {kElement, kMaxFaceNodes},
        {netcdf::text("long_name", "Corner nodes IE(e,1..4) of every element as stored")});
    add("element_property", Type::Int, {kElement},
        {netcdf::text("long_name", "Property number of every element (active above 0)")});
    add("element_ELV", real, {kElement}, {netcdf::text("long_name", "ELV of every element")});

    // Each step: its time, then node, face and element values.
    const std::string since = plural(settings.timeUnit) + " since " + settings.start;
    // From 1582-10-15 on, the standard calendar is the Gregorian one, which the
    // date was checked against; before it, readers take the standard calendar as
    // the Julian one and would place the steps days away, so the file says that
    // its dates are Gregorian throughout.
    const char* calendar = settings.start < "1582-10-15" ? "proleptic_gregorian" : "standard";
    // "time" is the first per-step variable; addStep finds its index by this name.
    add("time", Type::Double, {kTime},
        {netcdf::text("standard_name", "time"), netcdf::text("long_name", "Time"), netcdf::text("units", since),
         netcdf::text("calendar", calendar), netcdf::text("axis", "T")});
    add("TIME", Type::Double, {kTime},
        {netcdf::text("long_name", "TIME of the step in the result file, in " + plural(settings.timeUnit))});
    add("step", Type::Int, {kTime}, {netcdf::text("long_name", "Step number LA")});
    add("H", real, {kTime, kNode}, located("node", "H, total head [" + length + "]", length));
    add("Q", real, {kTime, kNode}, located("node", "Q"));
    // ISTAT is always Double, even with --single.
    add("ISTAT", Type::Double, {kTime, kNode}, located("node", "ISTAT, node status"));
    // Each addVector call declares two variables, NAME_x and then NAME_y.
    addVector("velocity", real, kNode, "Velocity, node mean", velocity);
    addVector("D_velocity", real, kNode, "D*velocity, node mean", dVelocity);
    addVector("face_velocity", real, kFace, "Velocity", velocity);
    add("face_D", real, {kTime, kFace}, located("face", "D [" + length + "]", length));
    add("element_DVX", real, {kTime, kElement},
        {netcdf::text("long_name", "DVX, velocity x D, of every element"), netcdf::text("units", dVelocity)});
    add("element_DVY", real, {kTime, kElement},
        {netcdf::text("long_name", "DVY, velocity y D, of every element"), netcdf::text("units", dVelocity)});
    add("element_D", real, {kTime, kElement},
        {netcdf::text("long_name", "D of every element"), netcdf::text("units", length)});
  }

  // Moves the schema out, so the builder can be used only once; the constructor uses a temporary.
  netcdf::Schema take() { return std::move(schema_); }

 private:
  // Appends the variable; its index is the number of variables declared before it.
  void add(std::string name, Type type, std::vector<std::size_t> dims, std::vector<Attribute> attributes) {
    schema_.variables.push_back({std::move(name), type, std::move(dims), std::move(attributes)});
  }

  // The two components NAME_x and NAME_y of a vector of each step, labelled so
  // that mesh layers pair them as one vector: "LABEL [UNIT], x-component".
  void addVector(const std::string& name, Type type, Dim place, const std::string& label, const std::string& unit) {
    // Any place other than kNode is labelled "face".
    const char* location = place == kNode ? "node" : "face";
    // x comes before y, which sets the order of the pair of writes in addStep.
    for (const char* axis : {"x", "y"}) {
      add(name + "_" + axis, type, {kTime, place},
          located(location, label + " [" + unit + "], " + axis + "-component", unit));
    }
  }

  std::vector<Attribute> coordinate(const char* standardName, const char* label) const {
    std::vector<Attribute> attributes{netcdf::text("standard_name", standardName),
                                      netcdf::text("long_name", label), netcdf::text("units", settings_.lengthUnit)};
    // With no --crs, coordinates carry no grid_mapping, since no such variable exists then.
    if (settings_.epsg > 0) attributes.push_back(netcdf::text("grid_mapping", "projected_coordinate_system"));
    return attributes;
  }

  // A variable on the mesh: its place, its label and its unit (when known).
  std::vector<Attribute> located(const char* location, const std::string& label, const std::string& unit = {}) const {
    std::vector<Attribute> attributes{netcdf::text("mesh", "mesh"), netcdf::text("location", location),
                                      netcdf::text("long_name", label)};
    if (!unit.empty()) attributes.push_back(netcdf::text("units", unit));
    if (settings_.epsg > 0) attributes.push_back(netcdf::text("grid_mapping", "projected_coordinate_system"));
    return attributes;
  }

  // This is held by reference, so the settings must outlive the builder.
  const NetcdfSettings& settings_;
  netcdf::Schema schema_;
};

}  // namespace

// Returns the numbers (from 1) of the elements that are both active and drawable, in ascending
// order; these define the face dimension.
std::vector<std::int32_t> faceElements(const Mesh& mesh) {
  std::vector<std::int32_t> faces;
  for (std::int32_t e = 1; e <= mesh.elements(); ++e) {
    if (isActive(mesh, e) && drawable(mesh, e)) faces.push_back(e);
  }
  return faces;
}

// Returns an empty string when a netCDF mesh can be written; otherwise it returns the reason.
// Nodes are tested before faces.
std::string netcdfMeshRefusal(const Mesh& mesh) {
  if (mesh.nodes() == 0) return "the result file holds no node, and a netCDF mesh needs at least one";
  if (faceElements(mesh).empty()) {
    return "the result file holds no active element that can be drawn, and a netCDF mesh needs at least one";
  }
  return {};
}

// The face dimension is faces_.size(), so faces_ must be built before file_ is created with the
// schema.
UgridExport::UgridExport(const Mesh& mesh, const NetcdfSettings& settings, const std::string& path, int unit,
                         const std::string& source)
    : mesh_(mesh),
      faces_(faceElements(mesh)),
      file_(path, unit, SchemaBuilder(mesh, settings, faces_.size(), source).take()) {
  const std::size_t nodes = static_cast<std::size_t>(mesh.nodes());
  const std::size_t elements = static_cast<std::size_t>(mesh.elements());
  const std::size_t faces = faces_.size();
  // v walks the variables in schema order, one per write.
  std::size_t v = 0;  // the variables in the order of the schema
  auto next = [&] { return v++; };

  const std::int32_t zero = 0;
  // mesh and projected_coordinate_system are scalar containers for attributes, and each is written
  // a single zero.
  file_.write(next(), &zero, 1);  // mesh
  if (settings.epsg > 0) file_.write(next(), &zero, 1);

  std::vector<double> shifted(nodes);
  // The --shift offsets are applied only to the written coordinates; the mesh keeps its own.
  for (std::size_t n = 0; n < nodes; ++n) shifted[n] = mesh.x[n] + settings.shiftX;
  file_.write(next(), shifted.data(), nodes);
  for (std::size_t n = 0; n < nodes; ++n) shifted[n] = mesh.y[n] + settings.shiftY;
  file_.write(next(), shifted.data(), nodes);

  // This buffer is reused for face corners, properties and element corners, resized each time.
  std::vector<std::int32_t> ints(4 * faces);
  for (std::size_t f = 0; f < faces; ++f) {
    const std::int32_t e = faces_[f];
    const int k = drawnCorners(mesh, e);
    // Corners beyond drawnCorners get -1. A triangle with k = 3 gives corners 1..3 and -1 in the
    // fourth place.
    for (int c = 1; c <= 4; ++c) ints[4 * f + static_cast<std::size_t>(c - 1)] = c <= k ? mesh.corner(e, c) : kNoCorner;
  }
  file_.write(next(), ints.data(), ints.size());
  // face_element is the face list itself.
  file_.write(next(), faces_.data(), faces);
  ints.resize(faces);
  for (std::size_t f = 0; f < faces; ++f) ints[f] = mesh.property(faces_[f]);
  file_.write(next(), ints.data(), faces);
  faceValues_.resize(faces);
  // Element numbers start at 1, so element e is at index e - 1.
  for (std::size_t f = 0; f < faces; ++f) faceValues_[f] = mesh.elv[static_cast<std::size_t>(faces_[f] - 1)];
  file_.write(next(), faceValues_.data(), faces);

  file_.write(next(), mesh.aux.data(), nodes);
  file_.write(next(), mesh.bl.data(), nodes);
  file_.write(next(), mesh.ncode.data(), nodes);

  ints.resize(4 * elements);
  for (std::size_t e = 0; e < elements; ++e) {
    // ie holds five values per element: four corners, then the property at offset 4. For example,
    // element index 2 reads ie[10..13].
    for (std::size_t c = 0; c < 4; ++c) ints[4 * e + c] = mesh.ie[5 * e + c];
  }
  file_.write(next(), ints.data(), ints.size());
  ints.resize(elements);
  // The property is the fifth value of each element's row.
  for (std::size_t e = 0; e < elements; ++e) ints[e] = mesh.ie[5 * e + 4];
  file_.write(next(), ints.data(), elements);
  file_.write(next(), mesh.elv.data(), elements);
}

// Writes one record of the per-step variables. It starts at the index of "time", so the number of
// static variables before it does not matter.
void UgridExport::addStep(const Step& step, double timeValue) {
  const std::size_t nodes = static_cast<std::size_t>(mesh_.nodes());
  const std::size_t elements = static_cast<std::size_t>(mesh_.elements());
  const std::size_t faces = faces_.size();
  std::size_t v = file_.variableNamed("time");
  auto next = [&] { return v++; };

  // timeValue is the step's place on the time axis, while step.time is the TIME stored in the
  // result file.
  file_.write(next(), &timeValue, 1);
  file_.write(next(), &step.time, 1);
  file_.write(next(), &step.la, 1);
  file_.write(next(), step.h.data(), nodes);
  file_.write(next(), step.q.data(), nodes);
  // ISTAT as doubles: a reader of mesh layers takes step values of reals only.
  statusValues_.assign(step.istat.begin(), step.istat.end());
  file_.write(next(), statusValues_.data(), nodes);

  // Fills work_ with the node averages. The four arrays below go to velocity_x, velocity_y,
  // D_velocity_x and D_velocity_y, in that order.
  averageNodalVelocities(mesh_, step, work_);
  // Replaces non-finite values in work_ in place before they are written.
  auto finite = [](RunArray<double>& values) {
    for (double& value : values) value = finiteOrNaN(value);
    return values.data();
  };
  file_.write(next(), finite(work_.wvxd), nodes);
  file_.write(next(), finite(work_.wvyd), nodes);
  file_.write(next(), finite(work_.wvx), nodes);
  file_.write(next(), finite(work_.wvy), nodes);

  // Fills the shared faceValues_ buffer for each face, looking up its element by number. Each call
  // overwrites the last, so each fill is written before the next one starts.
  auto perFace = [&](auto valueOf) {
    for (std::size_t f = 0; f < faces; ++f) faceValues_[f] = valueOf(static_cast<std::size_t>(faces_[f] - 1));
    return faceValues_.data();
  };
  // An element with D = 0 gives an infinite or NaN quotient, and this is written as NaN.
  file_.write(next(), perFace([&](std::size_t e) { return finiteOrNaN(step.dvx[e] / step.d[e]); }), faces);
  file_.write(next(), perFace([&](std::size_t e) { return finiteOrNaN(step.dvy[e] / step.d[e]); }), faces);
  // D itself is written unfiltered.
  file_.write(next(), perFace([&](std::size_t e) { return step.d[e]; }), faces);

  // The element_* values are written as stored, with no NaN substitution.
  file_.write(next(), step.dvx.data(), elements);
  file_.write(next(), step.dvy.data(), elements);
  file_.write(next(), step.d.data(), elements);
  // This closes the record, so the next addStep writes the next time index.
  file_.endRecord();
}

}  // namespace gw::postvtk
