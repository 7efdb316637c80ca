#pragma once

#include <vector>

#include "General/Common/RefPtr.h"
#include "core/camera/IntrinsicBase.h"

namespace quiltmere::core {

/// The model of this type for a photo of this size, from parameters in the order of `GetParams`.
/// Null for an unknown type or a wrong number of parameters.
RefPtr<IntrinsicBase> makeIntrinsic(IntrinsicType type, unsigned width, unsigned height,
                                    const std::vector<double>& params);

}  // namespace quiltmere::core
