/*
 * Keeps reference systems in a map under a hash of their definition text. GetOrCreate looks the
 * key up, parses on a miss and stores the result. The mutex guards the map alone, and entries are
 * never removed, so the raw pointers handed out stay valid after it is released.
 */
#include "core/geodesy/SpatialReferenceManager.h"

#include "core/geodesy/OgrSystem.h"

namespace quiltmere::core {

SpatialReferenceManager* SpatialReferenceManager::Instance() {
  // Never destroyed: at exit GDAL may have shut down first.
  static auto* const manager = new SpatialReferenceManager;
  return manager;
}

std::uint64_t SpatialReferenceManager::KeyOf(std::string_view definition) {
  constexpr std::uint64_t kSeed = 0x4E67C6A7;
  const std::string_view text = definition.substr(0, definition.find('\0'));
  if (text.empty()) return 0;
  std::uint64_t key = kSeed;
  for (const char byte : text) {
    // Gives the same key whether plain char is signed or not. Byte 0xE9 becomes 0xFFFFFFFFFFFFFFE9
    // and so flips the high bits of the key too.
    const std::int64_t signExtended =
        static_cast<std::int8_t>(byte);  // NOLINT(bugprone-signed-char-misuse)
    // For the text "A" the seed gives 0x9 ^ 0x9CCF8D4E0 ^ 0x41 = 0x9CCF8D4A8.
    key = (key >> 27) ^ (key << 5) ^ static_cast<std::uint64_t>(signExtended);
  }
  return key;
}

SpatialReference* SpatialReferenceManager::GetOrCreate(const std::string& definition,
                                                       const std::wstring& name) {
  const std::uint64_t key = KeyOf(definition);
  SpatialReference* registered = Find(key);
  if (registered && registered->GetGivenDefinition() == definition) return registered;

  // Parsing is slow, so it runs unlocked; of two threads that race, the first to finish wins.
  const RefPtr<SpatialReference> created = SpatialReference::Create(name, definition);
  if (!created) return nullptr;
  // Set before the object enters the map, since other threads can read it from then on.
  created->key_ = key;
  // Find has released the mutex by now; one thread must not lock a std::mutex twice.
  const std::lock_guard lock(registryMutex_);
  return references_.try_emplace(key, created).first->second.get();
}

SpatialReference* SpatialReferenceManager::Find(std::uint64_t key) const {
  const std::lock_guard lock(registryMutex_);
  const auto found = references_.find(key);
  return found == references_.end() ? nullptr : found->second.get();
}

SpatialReference* SpatialReferenceManager::GetECEF() {
  return GetOrCreate(kEcefDefinition, L"EPSG:4978");
}

SpatialReference* SpatialReferenceManager::GetWGS84() {
  // The key comes from the text "WGS84", not from the name beside it.
  return GetOrCreate(kWgs84Definition, L"EPSG:4326");
}

std::vector<const SpatialReference*> SpatialReferenceManager::GetReferences() const {
  const std::lock_guard lock(registryMutex_);
  std::vector<const SpatialReference*> references;
  references.reserve(references_.size());
  for (const auto& [key, reference] : references_) references.push_back(reference.get());
  return references;
}

}  // namespace quiltmere::core
