/*
 * Works out where a production's files go, which reference system they use and which origin their
 * coordinates are relative to, and stores these settings in the project document. The origin is
 * made on first request and remembered with the system it was made for, so that a later change of
 * format or system replaces it, while an origin given by the client stays. The declared origin
 * builds on that state and converts a client's origin where the chosen and output systems differ.
 * Reading and writing share their field lists, apart from the fields that need a check or a type
 * first.
 */
#include "master/reconstruction/Production.h"

#include "core/geodesy/Longitudes.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "core/geometry/GeometryTree.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/TreeFields.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kOptionsKey[] = "Options";
constexpr char kSrsKey[] = "ProductionSrs";
constexpr char kOptionTypeKey[] = "OptionType";
constexpr char kOptionKey[] = "ProductionOption";
/// The system for which the library found the origin; a client's own origin has none.
constexpr char kOriginSystemKey[] = "SRSOriginSystem";
/// Scene files write an origin with this many significant digits.
constexpr int kOriginDigits = 10;

// Rounds by going through the text form, so the value equals what a reader of that text parses:
// 4123456.78912 becomes 4123456.789. A coordinate whose text does not parse is kept as it is.
Eigen::Vector3d asDeclared(Eigen::Vector3d origin) {
  for (double& coordinate : origin) {
    coordinate = parseNumber<double>(formatGeneral(coordinate, kOriginDigits)).value_or(coordinate);
  }
  return origin;
}

template <class Fields, class Self>
void listOutput(Fields& fields, Self& production) {
  fields("CreatedTime", production.createdTime);
  fields("DataType", production.dataType);
  fields("ProductionPath", production.productionPath);
  fields("ROI", production.roi);
  fields("SRSOrigin", production.srsOrigin);
}

template <class Fields, class Self>
void listWork(Fields& fields, Self& production) {
  fields("tiles", production.tiles);
  fields("IsDefaultProduction", production.isDefaultProduction);
  fields("TextureQuality", production.textureQuality);
}

void readSrs(const Tree& node, boost::optional<std::string>& srs) {
  std::string definition;
  readTreeValue(node, kSrsKey, definition);
  // A definition that the manager cannot turn into a system is ignored, and `srs` keeps its value.
  if (!definition.empty() &&
      core::SpatialReferenceManager::Instance()->GetOrCreate(definition, L"")) {
    srs = definition;
  }
}

void readOption(const Tree& node, RefPtr<ProductionOption>& option) {
  OptionType type{};
  readTreeValue(node, kOptionTypeKey, type);
  // The type must be known before the settings can be read, as it selects the object that reads
  // them. If none can be created, the production keeps the option it had.
  const RefPtr<ProductionOption> read = ProductionOption::Create(type);
  if (!read) return;
  if (const Tree* settings = findChild(node, kOptionKey)) read->Read(*settings);
  option = read;
}

/// Whether a stored path leads to a folder below the one it starts from.
bool leadsBelow(const Path& stored) {
  int depth = 0;
  // Counts the net steps down: "a/./b" gives 2, while "." and "a/.." give 0 and are refused
  // because they name the starting folder itself.
  for (const Path& step : toForwardSlashes(stored)) depth += step == ".." ? -1 : step != ".";
  return depth > 0 && staysInsideFolder(stored);
}

}  // namespace

Production::Production(Reconstruction* owner, const std::wstring& name)
    : tiles(owner), owner_(owner) {
  name_ = name;
}

Path Production::GetProductionPath() const {
  const AeroTriangulation* block = owner_ ? owner_->GetAeroTriangulation() : nullptr;
  if (!block || !block->GetProject()) return {};
  // This tests whether the flag is set, not its value; a stored false goes on to the stored path
  // below.
  if (!isDefaultProduction) return owner_->GetReconstructionResultPath();

  const Path& projectDir = block->GetProject()->GetProjectDir();
  const Path stored = toPath(productionPath);
  // A later production's folder is named after it.
  const bool validName = *isDefaultProduction || isPathComponent(name_);
  if (projectDir.empty() || !validName || !leadsBelow(stored)) return {};
  return resolveStoredPath(projectDir, stored);
}

std::string Production::GetOutputSrs() const {
  // The client's choice is passed over here but not lost: it applies again once the format
  // changes.
  const bool tiles3d = dataType == DataType::Cesium || dataType == DataType::CesiumGlobal;
  return tiles3d ? core::kEcefDefinition : GetChosenSrs();
}

std::string Production::GetChosenSrs() const {
  if (productionSrs) return *productionSrs;
  return owner_ ? owner_->GetSpatialReference() : std::string();
}

boost::optional<Eigen::Vector3d>& Production::GetSRSOrigin() {
  const std::string output = GetOutputSrs();
  // An origin made for another system would put the outputs far from their survey.
  if (srsOrigin && originComputedIn_ && *originComputedIn_ != output) srsOrigin.reset();
  // The ENU test ignores case. It comes after the reset, so an origin computed for an earlier
  // system does not survive a switch to an ENU frame.
  if (srsOrigin || !owner_ || startsWith(toUpperAscii(output), "ENU:")) return srsOrigin;
  BoundingBox3D region;
  if (!owner_->GetBoundingBox(region) || !region.IsValid()) return srsOrigin;
  if (const auto centre = CentreInOutput(region, output)) {
    // The origin and its system are set together; on failure both are left alone, and the next
    // call tries again.
    srsOrigin = centre;
    originComputedIn_ = output;
  }
  return srsOrigin;
}

void Production::SetSRSOrigin(const boost::optional<Eigen::Vector3d>& origin) {
  srsOrigin = origin;
  // Without this, a given origin would be taken for a computed one and replaced when the output
  // system changes.
  originComputedIn_.reset();
}

boost::optional<Eigen::Vector3d> Production::CentreInOutput(const BoundingBox3D& region,
                                                            const std::string& output) const {
  Eigen::Vector3d centre = region.GetCenter();
  // The outputs of a block without a place on the earth keep its coordinates.
  if (owner_->IsGeographic()) {
    const core::SpatialReference* system = owner_->GetOutputSystem();
    if (system && system->IsGeographic()) centre = core::geographicCentre(region);
    const RefPtr<core::SpatialReference> target = core::SpatialReference::Create(L"", output);
    const RefPtr<core::SRSTransformation> outputFromReconstruction =
        core::SRSTransformation::Create(system, target.get());
    if (!outputFromReconstruction) return boost::none;
    centre = outputFromReconstruction->Transform(centre);
    if (target->IsGeographic()) centre.x() = core::wrapLongitude(centre.x());
  }
  // A transformation may yield NaN or infinity for a point it cannot map, and such a point must
  // not be stored as an origin.
  if (!centre.allFinite()) return boost::none;
  // Rounded before it is stored, so the origin kept in the document matches the declared one.
  return asDeclared(centre);
}

boost::optional<Eigen::Vector3d> Production::GetDeclaredOrigin() {
  // This call must come first: it may reset or create the origin and so change
  // `originComputedIn_`, which is tested below.
  const auto& origin = GetSRSOrigin();
  if (!origin) return boost::none;
  const std::string output = GetOutputSrs();
  const std::string chosen = GetChosenSrs();
  // A computed origin is already in the output system. A client's origin is in the chosen one, so
  // with a projected choice and Cesium output it still has to be converted to earth-centred
  // coordinates.
  if (originComputedIn_ || chosen == output) return asDeclared(*origin);
  const RefPtr<core::SRSTransformation> outputFromChosen = core::makeTransformation(chosen, output);
  // NaN stands for a missing transformation, so the one check below covers that and a failed
  // conversion alike.
  const Eigen::Vector3d inOutput =
      outputFromChosen ? outputFromChosen->Transform(*origin) : Eigen::Vector3d::Constant(NAN);
  if (!inOutput.allFinite()) return boost::none;
  return asDeclared(inOutput);
}

// Having no origin at all counts as success. Asking may itself create the origin, which is why
// this is not const.
bool Production::CanDeclareOrigin() { return !GetSRSOrigin() || GetDeclaredOrigin(); }

void Production::CopyTiles(const TileList& source) {
  tiles = source.Clone();
  for (const auto& tile : tiles) tile->ForgetJob();
}

void Production::ResetTilesFromReconstruction() {
  // Without a reconstruction the production ends up with no tiles.
  CopyTiles(owner_ ? owner_->GetTiles() : TileList(nullptr));
}

bool readTree(const Tree& node, Production& production) {
  FieldReader fields(node);
  Production::ListIdentity(fields, production, Production::Alias::Omitted);
  // Set before the fields are read, so that a stored type replaces it.
  production.dataType = Production::DataType::OSGB;
  listOutput(fields, production);
  // Restored along with the origin; otherwise a computed origin would pass for the client's own
  // after loading and no longer follow the system.
  fields(kOriginSystemKey, production.originComputedIn_);
  fields(kOptionsKey, production.options);
  readSrs(node, production.productionSrs);
  readOption(node, production.option);
  listWork(fields, production);
  return true;
}

void writeTree(Tree& node, const Production& production) {
  FieldWriter fields(node);
  Production::ListIdentity(fields, production, Production::Alias::Omitted);
  listOutput(fields, production);
  fields(kOriginSystemKey, production.originComputedIn_);
  if (!production.options.empty()) fields(kOptionsKey, production.options);
  fields(kSrsKey, production.productionSrs);
  if (production.option) {
    // The type is stored beside the option's node, not inside it, because `readOption` needs it to
    // create the object.
    fields(kOptionTypeKey, production.option->optionType);
    production.option->Write(addChild(node, kOptionKey));
  }
  listWork(fields, production);
}

}  // namespace quiltmere::master
