/*
 * Passes SDK calls on to the model layer's engine manager through one shared instance, made on
 * first use. Callers list the engines, then address one by its identify string to pause it, resume
 * it or change its settings.
 */
#include "master/engine/EngineManager.h"

#include <mutex>

#include <quiltmereSDK/EngineManager.h>

#include "foundation/Guard.h"

namespace quiltmereSDK {

using quiltmere::guarded;

EngineManager* EngineManager::s_instance = nullptr;

EngineManager::EngineManager(quiltmere::master::EngineManager* manager) : manager_(manager) {}

EngineManager* EngineManager::Instance() {
  return guarded([] {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // The lock makes the check and the creation one step, so two threads that call first cannot
    // make two instances. If the creation throws, the pointer stays null and a later call tries
    // again.
    if (!s_instance) s_instance = new EngineManager(quiltmere::master::EngineManager::Instance());
    return s_instance;
  });
}

std::vector<SmartPtr<EngineInfo>> EngineManager::GetEngines() {
  return guarded([&] {
    std::vector<SmartPtr<EngineInfo>> engines;
    // The loop variable is a non-const reference because the EngineInfo constructor moves the
    // record out, leaving null pointers in the list being walked.
    for (auto& record : manager_->GetEngines()) engines.emplace_back(new EngineInfo(record));
    return engines;
  });
}

bool EngineManager::PauseSync(const std::string& identify) {
  return guarded([&] { return manager_->PauseSync(identify); });
}

bool EngineManager::ResumeSync(const std::string& identify) {
  return guarded([&] { return manager_->ResumeSync(identify); });
}

bool EngineManager::SetJobDirSync(const std::string& identify, const std::wstring& jobDir) {
  return guarded([&] { return manager_->SetJobDirSync(identify, {jobDir}); });
}

bool EngineManager::SetCacheDirSync(const std::string& identify, const std::wstring& cacheDir,
                                    std::uint64_t size) {
  const auto sizeOnWire = static_cast<std::int32_t>(size);
  // Detects a size changed by the cast: 2147483647 comes through intact and is sent, while
  // 2147483648 turns into -2147483648, differs from the original and is refused before the manager
  // is called.
  if (sizeOnWire != static_cast<std::int64_t>(size)) {
    return quiltmere::fail("cache folder size does not fit the engines' 32 bits:", size);
  }
  return guarded([&] { return manager_->SetCacheDirSync(identify, {cacheDir, sizeOnWire}); });
}

bool EngineManager::SetCapabilitySync(const std::string& identify,
                                      const std::vector<TaskType>& capabilities) {
  return guarded([&] { return manager_->SetCapabilitySync(identify, {capabilities}); });
}

void EngineManager::SetTimeOut(unsigned int seconds) {
  manager_->SetTimeOut(std::chrono::seconds(seconds));
}

}  // namespace quiltmereSDK
