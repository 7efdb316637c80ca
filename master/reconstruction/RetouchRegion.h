#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "General/Common/RefPtr.h"
#include "foundation/text/TreeValues.h"
#include "master/KernelBase.h"

namespace quiltmere::master {

/// A folder of retouched data for some tiles. Other programs make these; this library keeps them
/// and passes them on to the engines.
class RetouchRegion : public KernelBaseRef {
 public:
  enum class RegionMode : std::int32_t {};
  enum class RegionStatus : std::int32_t {};
  enum class GeometryStyle : std::int32_t {};

  KernelType GetKernelType() const override { return KernelType::RetouchRegion; }

  RegionMode regionMode{};
  RegionStatus regionStatus{};
  GeometryStyle geometryStyle{1};
  std::wstring regionDirName;
  std::vector<std::wstring> tileNames;
  std::int64_t lastUpdateTime = 0;

 private:
  friend bool readTree(const Tree& node, RetouchRegion& region);
  friend void writeTree(Tree& node, const RetouchRegion& region);

  template <class Fields, class Self>
  static void ListFields(Fields& fields, Self& region);
};

using RetouchRegionList = std::vector<RefPtr<RetouchRegion>>;

bool readTree(const Tree& node, RetouchRegion& region);
void writeTree(Tree& node, const RetouchRegion& region);
/// Appends to the list.
bool readTree(const Tree& node, RetouchRegionList& regions);
void writeTree(Tree& node, const RetouchRegionList& regions);

}  // namespace quiltmere::master
