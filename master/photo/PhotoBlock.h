#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "master/photo/PhotoGroup.h"

namespace quiltmere::master {

/// A named selection of photos, from which an AT block can be started. Photo blocks come from
/// documents alone.
class PhotoBlock : public KernelBaseRef {
 public:
  /// Red, green, blue and opacity.
  using Color = std::array<std::uint8_t, 4>;

  explicit PhotoBlock(PhotoGroups* owner);

  KernelType GetKernelType() const override { return KernelType::PhotoBlock; }

  /// Whole groups of its own. Each stands for the collection's group of the same name.
  const std::vector<RefPtr<PhotoGroup>>& GetGroups() const { return groups_; }
  const Color& GetColor() const { return color_; }

 private:
  friend void readPhotoBlock(const Tree& node, PhotoBlock& block);
  friend void emitPhotoBlock(XmlSink& sink, const PhotoBlock& block);
  friend void appendGroupsRead(PhotoBlock& block, std::vector<RefPtr<PhotoGroup>> groups);

  static constexpr Color kYellow = {255, 255, 0, 255};

  template <class Fields, class Self>
  static void ListFields(Fields& fields, Self& block);

  std::vector<RefPtr<PhotoGroup>> groups_;
  Color color_ = kYellow;
  OwnerPtr<PhotoGroups> owner_;
};

void readPhotoBlock(const Tree& node, PhotoBlock& block);
/// Appends groups read from the photo block's document, as `readPhotoBlock` appends its own.
void appendGroupsRead(PhotoBlock& block, std::vector<RefPtr<PhotoGroup>> groups);
void writePhotoBlock(Tree& node, const PhotoBlock& block);
void emitPhotoBlock(XmlSink& sink, const PhotoBlock& block);

/// The "PhotoGroup" children of a photo block or a collection. Reading appends to `groups`.
void readPhotoGroupList(const Tree& node, PhotoGroups* owner,
                        std::vector<RefPtr<PhotoGroup>>& groups);
void writePhotoGroupList(Tree& node, const std::vector<RefPtr<PhotoGroup>>& groups);
void emitPhotoGroupList(XmlSink& sink, const std::vector<RefPtr<PhotoGroup>>& groups);

}  // namespace quiltmere::master
