#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quiltmere::job {

/// Hands out file names in the order in which runners on every platform take jobs: ascending by
/// UTF-16 unit. A runner mostly needs the first of thousands, so the rest are not sorted.
class JobFileOrder {
 public:
  /// The names are UTF-8.
  explicit JobFileOrder(std::vector<std::string> names);

  std::optional<std::string> Next();

 private:
  std::vector<std::string> heap_;
};

}  // namespace quiltmere::job
