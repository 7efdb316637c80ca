#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "General/Common/Referenced.h"

namespace quiltmere::job {

/// Named settings that open a queue, or say what a submitted job is for.
class Connection : public Referenced {
 public:
  /// The queue's root folder.
  static constexpr wchar_t kJobQueueDir[] = L"JobQueueDir";
  /// The name of the lock type that the queue is to use from now on.
  static constexpr wchar_t kLockType[] = L"LockType";
  /// The folder of the job's project.
  static constexpr wchar_t kServer[] = L"Server";
  /// The sub-path of the job's files in the project's job folder.
  static constexpr wchar_t kItem[] = L"Item";
  /// The kind of job, with which its ID begins.
  static constexpr wchar_t kDescription[] = L"Description";
  /// With any value: the job's name is its ID.
  static constexpr wchar_t kKeepJobID[] = L"KeepJobID";

  using Properties = std::map<std::wstring, std::wstring>;

  static Connection* Create(Properties properties = {}) {
    return new Connection(std::move(properties));
  }

  std::optional<std::wstring> GetProperty(const std::wstring& key) const {
    const auto found = properties_.find(key);
    if (found == properties_.end()) return std::nullopt;
    return found->second;
  }

  void SetProperty(const std::wstring& key, std::wstring value) {
    properties_[key] = std::move(value);
  }

 private:
  explicit Connection(Properties properties) : properties_(std::move(properties)) {}

  Properties properties_;
};

}  // namespace quiltmere::job
