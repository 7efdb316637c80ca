/*
 * Turns a definition text into a reference system that holds either an ENU frame or a parsed
 * OgrSystem, and answers questions from whichever is set. Create builds the object and Initialize
 * settles its kind, so it is handed out only once that succeeds. Conversions to and from ECEF make
 * an SRSTransformation for each call, which reads the frame or the parsed system back from here.
 */
#include "core/geodesy/SpatialReference.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/geodesy/Angles.h"
#include "core/geodesy/OgrSystem.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Text.h"

namespace quiltmere::core {
namespace {

const std::string& enuUnit() {
  static const std::string kName = "meter";
  return kName;
}

boost::optional<Pose> enuFrameOf(const std::string& definition) {
  const auto place = parseENUDefinition(definition);
  if (!place) return boost::none;
  return WGS84Ellipsoid().ENUToECEFFrame(toRadians(place->x()), toRadians(place->y()));
}

const SpatialReference* ecefReference() { return SpatialReferenceManager::Instance()->GetECEF(); }

boost::optional<Eigen::Vector3d> convert(const Eigen::Vector3d& point,
                                         const SpatialReference* source,
                                         const SpatialReference* target) {
  const RefPtr<SRSTransformation> transformation = SRSTransformation::Create(source, target);
  if (!transformation) return boost::none;
  const Eigen::Vector3d converted = transformation->Transform(point);
  if (!converted.allFinite()) return boost::none;
  return converted;
}

}  // namespace

boost::optional<Eigen::Vector2d> parseENUDefinition(const std::string& definition) {
  const ClassicLocaleScope classicLocale;
  Eigen::Vector2d place;
  // The %lf format takes the decimal mark of the current C locale: under a decimal comma,
  // ENU:48.5,2.25 would stop after 48 and the scan would return 1. It also accepts nan and inf,
  // which allFinite turns away.
  if (std::sscanf(definition.c_str(), "ENU:%lf,%lf", &place.x(), &place.y()) != 2 ||
      !place.allFinite()) {
    return boost::none;
  }
  return place;
}

SpatialReference::SpatialReference(std::wstring name, const std::string& definition)
    // Hand-edited documents pad their texts with blanks and line ends, which no parser accepts.
    : name_(std::move(name)),
      givenDefinition_(definition),
      definition_(trimWhitespace(definition)) {}

// Defined here because the header only declares OgrSystem, and the unique_ptr needs the full type
// to delete it.
SpatialReference::~SpatialReference() = default;

SpatialReference* SpatialReference::Create(const std::wstring& name,
                                           const std::string& definition) {
  if (trimWhitespace(definition).empty()) return nullptr;
  RefPtr<SpatialReference> reference = new SpatialReference(name, definition);
  return reference->Initialize() ? reference.release() : nullptr;
}

bool SpatialReference::Initialize() {
  enuToEcef_ = enuFrameOf(definition_);
  if (enuToEcef_) return true;
  // A text such as "Local site 3" becomes "UnKnown", so all unknown systems share one text. They
  // still get the ECEF system, which keeps ogrSystem_ set and supplies their units;
  // SRSTransformation passes their points unchanged and does not use it.
  if (IsUnknown()) definition_ = UnknownSRWKT();
  ogrSystem_ = OgrSystem::Parse(IsUnknown() ? kEcefDefinition : definition_);
  return ogrSystem_ != nullptr;
}

const std::string& SpatialReference::GetXYUnit() const {
  return ogrSystem_ ? ogrSystem_->GetXYUnit() : enuUnit();
}

const std::string& SpatialReference::GetZUnit() const {
  return ogrSystem_ ? ogrSystem_->GetZUnit() : enuUnit();
}

std::string SpatialReference::GetProjectionName() const {
  return ogrSystem_ ? ogrSystem_->GetProjectionName() : std::string();
}

bool SpatialReference::IsUnknown() const {
  return definition_ == UnknownSRWKT() || startsWith(definition_, "Local");
}

bool SpatialReference::IsECEF() const { return definition_ == kEcefDefinition; }

bool SpatialReference::IsGeographic() const { return ogrSystem_ && ogrSystem_->IsGeographic(); }

bool SpatialReference::HasVertCS() const { return ogrSystem_ && ogrSystem_->HasVertCS(); }

boost::optional<Eigen::Vector3d> SpatialReference::FromECEF(const Eigen::Vector3d& ecef) const {
  // The transformation holds this object in a RefPtr for the length of the call; without another
  // holder, the object would be destroyed when that one goes.
  return convert(ecef, ecefReference(), this);
}

boost::optional<Eigen::Vector3d> SpatialReference::ToECEF(const Eigen::Vector3d& point) const {
  return convert(point, this, ecefReference());
}

boost::optional<Eigen::Vector3d> upDirectionInECEF(const SpatialReference* reference,
                                                   const Eigen::Vector3d& ecef) {
  if (!reference) return boost::none;
  const auto point = reference->FromECEF(ecef);
  if (!point) return boost::none;
  // Goes one height unit up in the reference and back to ECEF; normalising removes the length of
  // the step. An unknown reference passes points unchanged, so its answer is (0, 0, 1).
  const auto above = reference->ToECEF(*point + Eigen::Vector3d::UnitZ());
  // Equal points would leave a zero vector, which has no direction.
  if (!above || *above == ecef) return boost::none;
  return (*above - ecef).normalized();
}

}  // namespace quiltmere::core
