/*
 * Looks up both reference systems in the shared manager and hands out one cached transformation
 * per ordered pair, so the two directions of one system are separate entries. The pointers
 * returned stay owned by the cache, so callers must not release them.
 */
#include "master/photo/EcefTransformations.h"

#include <map>
#include <mutex>
#include <utility>

#include "core/geodesy/SpatialReferenceManager.h"

namespace quiltmere::master {
namespace {

using core::SpatialReference;
using core::SRSTransformation;

const SRSTransformation* cachedTransformation(const SpatialReference* source,
                                              const SpatialReference* target) {
  if (!source || !target) return nullptr;
  static std::mutex mutex;
  static std::map<std::pair<std::uint64_t, std::uint64_t>, RefPtr<SRSTransformation>> cache;

  const std::lock_guard lock(mutex);
  RefPtr<SRSTransformation>& transformation = cache[{source->GetKey(), target->GetKey()}];
  // A failed creation leaves a null entry behind, so the next call for that pair tries again.
  if (!transformation) transformation = SRSTransformation::Create(source, target);
  return transformation.get();
}

}  // namespace

const SRSTransformation* transformationToEcef(std::uint64_t srsKey) {
  auto* manager = core::SpatialReferenceManager::Instance();
  return cachedTransformation(manager->Find(srsKey), manager->GetECEF());
}

const SRSTransformation* transformationFromEcef(std::uint64_t srsKey) {
  auto* manager = core::SpatialReferenceManager::Instance();
  return cachedTransformation(manager->GetECEF(), manager->Find(srsKey));
}

}  // namespace quiltmere::master
