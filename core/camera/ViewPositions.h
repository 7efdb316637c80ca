#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/camera/CameraView.h"

namespace quiltmere::core {

/// Finds views by id in constant time, for loops over millions of observations. The views must
/// outlive it unchanged.
class ViewPositions {
 public:
  explicit ViewPositions(const CameraViews& views) : views_(views.elements()) {
    for (std::size_t position = 0; position < views_.size(); ++position) {
      positions_[views_[position].id] = static_cast<int>(position);
    }
  }

  /// Null for an unknown id.
  const CameraView* FindView(std::int32_t id) const {
    const auto entry = positions_.find(id);
    return entry == positions_.end() ? nullptr : &views_[entry->second];
  }

  /// Calls `visit(position, view)` for each of the ids that is known, in order.
  template <class Visit>
  void ForEach(const std::vector<std::int32_t>& ids, const Visit& visit) const {
    for (const std::int32_t id : ids) {
      if (const CameraView* view = FindView(id))
        visit(static_cast<int>(view - views_.data()), *view);
    }
  }

 private:
  const std::vector<CameraView>& views_;
  std::unordered_map<std::int32_t, int> positions_;
};

}  // namespace quiltmere::core
