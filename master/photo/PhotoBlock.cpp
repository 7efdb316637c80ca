/*
 * Moves photo blocks and lists of photo groups between memory and documents. The tree writers only
 * wrap their node in a `TreeBuilder` and call the emitters, so trees and other sinks receive one
 * layout, with a block's groups ahead of its own fields.
 */
#include "master/photo/PhotoBlock.h"

#include "foundation/text/TreeFields.h"
#include "master/photo/PhotoGroups.h"

namespace quiltmere::master {

PhotoBlock::PhotoBlock(PhotoGroups* owner) : owner_(owner) {}

// Reading and writing share this list, so a field added here takes part in both.
template <class Fields, class Self>
void PhotoBlock::ListFields(Fields& fields, Self& block) {
  fields("ID", block.id_);
  fields("Name", block.name_);
  fields("Alias", block.alias_);
  fields("Description", block.description_);
  fields("GUID", block.guid_);
  fields("Color.R", block.color_[0]);
  fields("Color.G", block.color_[1]);
  fields("Color.B", block.color_[2]);
  fields("Color.A", block.color_[3]);
}

void readPhotoBlock(const Tree& node, PhotoBlock& block) {
  // The groups are created with the block's owner, not with the block itself.
  readPhotoGroupList(node, block.owner_.get(), block.groups_);
  FieldReader fields(node);
  PhotoBlock::ListFields(fields, block);
}

void appendGroupsRead(PhotoBlock& block, std::vector<RefPtr<PhotoGroup>> groups) {
  block.groups_.insert(block.groups_.end(), std::make_move_iterator(groups.begin()),
                       std::make_move_iterator(groups.end()));
}

void emitPhotoBlock(XmlSink& sink, const PhotoBlock& block) {
  emitPhotoGroupList(sink, block.groups_);
  // `FieldWriter` fills a tree rather than a sink, so the fields pass through a temporary one.
  Tree node;
  FieldWriter fields(node);
  PhotoBlock::ListFields(fields, block);
  writeChildren(sink, node);
}

void writePhotoBlock(Tree& node, const PhotoBlock& block) {
  TreeBuilder builder(node);
  emitPhotoBlock(builder, block);
}

void readPhotoGroupList(const Tree& node, PhotoGroups* owner,
                        std::vector<RefPtr<PhotoGroup>>& groups) {
  for (const auto& [name, child] : node) {
    // A block's node also holds its plain fields, such as "ID" and "Name", which are passed over
    // here.
    if (name != "PhotoGroup") continue;
    readPhotoGroup(child, *groups.emplace_back(PhotoGroup::Create(owner, CameraType::Perspective)));
  }
}

void emitPhotoGroupList(XmlSink& sink, const std::vector<RefPtr<PhotoGroup>>& groups) {
  for (const auto& group : groups) {
    sink.Open("PhotoGroup");
    emitPhotoGroup(sink, *group);
    sink.Close();
  }
}

void writePhotoGroupList(Tree& node, const std::vector<RefPtr<PhotoGroup>>& groups) {
  TreeBuilder builder(node);
  emitPhotoGroupList(builder, groups);
}

}  // namespace quiltmere::master
