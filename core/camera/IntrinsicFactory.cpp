/*
 * Builds a lens model from a type code and a flat parameter list: a blank model of the right class
 * takes the picture size, and its own virtual `SetParams` then judges the count and fills in the
 * values.
 */
#include "core/camera/IntrinsicFactory.h"

#include "core/camera/Pinhole_Intrinsic_Brown_T2.h"
#include "core/camera/Pinhole_Intrinsic_Fisheye.h"

namespace quiltmere::core {
namespace {

// The zeros are placeholders: with a focal length of 0, K has no inverse until `SetParams`
// succeeds.
IntrinsicBase* newBlankIntrinsic(IntrinsicType type, unsigned width, unsigned height) {
  switch (type) {
    case IntrinsicType::Pinhole:
      return new Pinhole_Intrinsic(width, height, 0, 0, 0, 0, 0);
    case IntrinsicType::BrownT2:
      return new Pinhole_Intrinsic_Brown_T2(width, height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    case IntrinsicType::Fisheye:
      return new Pinhole_Intrinsic_Fisheye(width, height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    default:
      return nullptr;
  }
}

}  // namespace

RefPtr<IntrinsicBase> makeIntrinsic(IntrinsicType type, unsigned width, unsigned height,
                                    const std::vector<double>& params) {
  RefPtr<IntrinsicBase> intrinsic = newBlankIntrinsic(type, width, height);
  if (!intrinsic || !intrinsic->SetParams(params)) return nullptr;
  return intrinsic;
}

}  // namespace quiltmere::core
