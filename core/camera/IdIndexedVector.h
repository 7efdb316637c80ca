#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "foundation/text/Log.h"

namespace quiltmere::core {

/// Records in the order of their insertion, which can also be found by their member `id`.
/// Whoever changes an id in place calls `RebuildIndex` afterwards.
template <class T>
class IdIndexedVector {
 public:
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  IdIndexedVector() = default;

  /// Takes the records as they are, without the checks of `Insert`.
  explicit IdIndexedVector(std::vector<T> elements) : elements_(std::move(elements)) {
    RebuildIndex();
  }

  /// Appends a record, unless its id is negative or taken: that is reported on standard output.
  void Insert(T element) {
    if (element.id < 0) {
      printLine("element was not inserted due to the invalid ID");
    } else if (Contains(element.id)) {
      printLine("element was not inserted due to the duplicate ID");
    } else {
      elements_.push_back(std::move(element));
      IndexElement(elements_.size() - 1);
    }
  }

  bool Contains(std::int32_t id) const { return index_.count(id) != 0; }

  /// The record with this id, or `end()`.
  iterator Find(std::int32_t id) { return begin() + PositionOf(id); }
  const_iterator Find(std::int32_t id) const { return begin() + PositionOf(id); }

  /// The record with this id, not at this position. Throws `std::out_of_range` when there is none.
  T& operator[](std::int32_t id) { return elements_[index_.at(id)]; }
  const T& operator[](std::int32_t id) const { return elements_[index_.at(id)]; }

  /// Of records that share an id, the last one is found afterwards.
  void RebuildIndex() {
    index_.clear();
    for (std::size_t position = 0; position < size(); ++position) IndexElement(position);
  }

  void clear() { *this = {}; }

  const std::vector<T>& elements() const { return elements_; }

  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  iterator begin() { return elements_.begin(); }
  iterator end() { return elements_.end(); }
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

 private:
  void IndexElement(std::size_t position) {
    index_[elements_[position].id] = static_cast<std::int32_t>(position);
  }

  std::ptrdiff_t PositionOf(std::int32_t id) const {
    const auto entry = index_.find(id);
    return entry == index_.end() ? end() - begin() : entry->second;
  }

  std::vector<T> elements_;
  /// From each id to the position of its record.
  std::map<std::int32_t, std::int32_t> index_;
};

}  // namespace quiltmere::core
