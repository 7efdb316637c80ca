#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/geodesy/SpatialReference.h"

namespace quiltmere::core {

/// The process's registry of reference systems: one object for each definition text, under a key
/// that documents store. A registered reference lives until the process ends, so pointers to it
/// stay valid without a `RefPtr`. Safe for any number of threads.
class SpatialReferenceManager : public Referenced {
 public:
  /// Never null.
  static SpatialReferenceManager* Instance();

  /// The key of a definition text. Stored documents depend on this function never changing.
  static std::uint64_t KeyOf(std::string_view definition);

  /// The reference for this very text, which keeps the name it was first given; null when
  /// `SpatialReference::Create` refuses it.
  SpatialReference* GetOrCreate(const std::string& definition, const std::wstring& name);

  /// Null when nothing is registered under the key.
  SpatialReference* Find(std::uint64_t key) const;

  SpatialReference* GetECEF();
  /// Longitude and latitude in degrees, and ellipsoidal height in metres.
  SpatialReference* GetWGS84();

  /// All that is registered at this moment, in ascending order of keys.
  std::vector<const SpatialReference*> GetReferences() const;

 private:
  SpatialReferenceManager() = default;

  mutable std::mutex registryMutex_;
  std::map<std::uint64_t, RefPtr<SpatialReference>> references_;
};

}  // namespace quiltmere::core
