#include <quiltmereSDK/ReconstructionRestriction.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

ReconstructionRestriction* ReconstructionRestriction::Create() {
  return guarded([] { return new ReconstructionRestriction; });
}

ReconstructionRestriction::~ReconstructionRestriction() = default;

void ReconstructionRestriction::SetName(const std::wstring& name) {
  guarded([&] { name_ = name; });
}

}  // namespace quiltmereSDK
