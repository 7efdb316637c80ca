#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

#include <Eigen/Core>

class OGRCoordinateTransformation;

namespace quiltmere::core {

class OgrSystem;

/// GDAL's conversion from one system to another, made safe for any number of threads.
class OgrOperation {
 public:
  /// The operation between two systems, or null when GDAL finds none. Finding one can take a tenth
  /// of a second, so each is kept until the process ends.
  static const OgrOperation* Between(const OgrSystem& source, const OgrSystem& target);
  ~OgrOperation();

  /// Converts points in place. One that fails becomes infinite.
  void Apply(Eigen::Vector3d* points, std::size_t count) const;

 private:
  using Transformation = std::unique_ptr<OGRCoordinateTransformation>;

  static constexpr std::size_t kLaneCount = 64;
  static constexpr std::size_t kCacheLineBytes = 64;

  /// A GDAL transformation serves one thread at a time. Threads are dealt out to lanes, each with
  /// a copy of its own, so that a lane's lock is nearly always free.
  struct alignas(kCacheLineBytes) Lane {
    std::mutex mutex;
    Transformation transformation;
  };

  OgrOperation(Transformation prototype, double sourceHeightFactor, double targetHeightFactor);
  Transformation CopyPrototype() const;
  void ApplyToBatch(OGRCoordinateTransformation& transformation, Eigen::Vector3d* points,
                    std::size_t count) const;

  mutable std::array<Lane, kLaneCount> lanes_;
  mutable Lane prototype_;
  double sourceHeightFactor_;
  double targetHeightFactor_;
};

}  // namespace quiltmere::core
