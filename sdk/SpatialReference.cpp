#include "core/geodesy/SpatialReference.h"

#include <quiltmereSDK/SpatialReference.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

namespace {

const std::string kNoText;

}  // namespace

SpatialReference* SpatialReference::Create(const std::string& definition) {
  return guarded([&] {
    return wrapOrNull<SpatialReference>(core::SpatialReference::Create(L"", definition));
  });
}

std::string SpatialReference::UnknownSRWKT() { return core::SpatialReference::UnknownSRWKT(); }

SpatialReference* SpatialReference::Clone() const {
  return guarded([&] { return wrap<SpatialReference>(model() ? model()->Clone() : nullptr); });
}

bool SpatialReference::IsValid() const { return model() != nullptr; }

const std::string& SpatialReference::GetWKT() const {
  return model() ? model()->GetWKT() : kNoText;
}

const std::string& SpatialReference::GetXYUnit() const {
  return model() ? model()->GetXYUnit() : kNoText;
}

const std::string& SpatialReference::GetZUnit() const {
  return model() ? model()->GetZUnit() : kNoText;
}

std::string SpatialReference::GetProjectionName() {
  return guarded([&] { return model() ? model()->GetProjectionName() : kNoText; });
}

bool SpatialReference::HasVertCS() const { return model() && model()->HasVertCS(); }

bool SpatialReference::IsECEF() const { return model() && model()->IsECEF(); }

bool SpatialReference::IsGeographic() const { return model() && model()->IsGeographic(); }

bool SpatialReference::IsOppositeY() const { return model() && model()->IsOppositeY(); }

bool SpatialReference::IsUnknown() const { return model() && model()->IsUnknown(); }

}  // namespace quiltmereSDK
