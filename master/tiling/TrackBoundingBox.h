#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

namespace quiltmere::core {
class PointClouds;
class SpatialReference;
class SRSTransformation;
}  // namespace quiltmere::core

namespace quiltmere::master {

/// The box around a block's tie points (see `core::positionsOf`) and loaded scans, in the output
/// frame, with a margin that grows with the ground resolution. That of a geographic block has round
/// bounds. Empty when no point is finite.
///
/// `transformation` takes the tie points of a geographic block into the output frame, which
/// `targetReference` names for the scans. Any of the pointers may be null.
quiltmereSDK::BoundingBox3D computeTrackBoundingBox(const std::vector<Eigen::Vector3d>& points,
                                                    const Eigen::Vector3d& resolution,
                                                    const core::SRSTransformation* transformation,
                                                    const core::PointClouds* pointClouds,
                                                    const core::SpatialReference* targetReference,
                                                    bool geographic);

/// The same for a box of the tie points that has been found already.
quiltmereSDK::BoundingBox3D completeTrackBoundingBox(quiltmereSDK::BoundingBox3D box,
                                                     const Eigen::Vector3d& resolution,
                                                     const core::PointClouds* pointClouds,
                                                     const core::SpatialReference* targetReference,
                                                     bool geographic);

/// The box of the finite points among `count` that `pointAt` gives, moved by `transformation`
/// first when there is one. Works a batch at a time on all threads, without a copy of them all.
quiltmereSDK::BoundingBox3D boxOfFinitePoints(
    std::size_t count, const std::function<Eigen::Vector3d(std::size_t)>& pointAt,
    const core::SRSTransformation* transformation);

/// The nearest multiple of 10 to the `power` at or below the value, and at or above it.
double floorToPowerOfTen(double value, int power);
double ceilToPowerOfTen(double value, int power);

/// The nearest value at or below this one that counts as round at a ground resolution. The value
/// itself when the resolution is not known.
double floorForResolution(double value, double resolution);

/// Transforms on all threads. Points that cannot be converted come back not finite.
std::vector<Eigen::Vector3d> transformInParallel(std::vector<Eigen::Vector3d> points,
                                                 const core::SRSTransformation& transformation);

}  // namespace quiltmere::master
