#pragma once

#include <cstdint>
#include <memory>

#include "foundation/storage/BinaryWriter.h"
#include "mvs/lodmesh/cesium/GltfModel.h"

namespace quiltmere::mvs {

/// The model as binary glTF 2.0, with its centre in the CESIUM_RTC extension. Its JSON is made at
/// once; its buffer is the model's own arrays, which must outlive it, and is copied only as it is
/// written.
class Glb {
 public:
  explicit Glb(const GltfModel& model);
  Glb(Glb&&) noexcept;
  Glb& operator=(Glb&&) noexcept;
  ~Glb();

  /// In bytes.
  std::uint64_t Size() const;
  void WriteTo(BinaryWriter& out) const;

 private:
  struct Layout;
  std::unique_ptr<Layout> layout_;
};

}  // namespace quiltmere::mvs
