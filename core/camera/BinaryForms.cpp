/*
 * Writes and reads the pieces that camera files share: the leading type number, pairs of view ids
 * and camera models. Each reader takes its fields in the order in which the matching writer puts
 * them, so the two have to change together.
 */
#include "core/camera/BinaryForms.h"

#include "core/camera/IntrinsicFactory.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

/// Some stored files have this code for a fisheye.
constexpr IntrinsicType kOtherFisheyeCode{2};

ViewPair readIdPair(BinaryReader& reader) {
  ViewPair pair;
  reader.Read(pair.first);
  reader.Read(pair.second);
  return pair;
}

}  // namespace

bool readFileType(BinaryReader& reader, std::int32_t expected) {
  const auto type = reader.Read<std::int32_t>();
  if (type == expected) return true;
  logError("load camera views failed,type not matched:", type);
  return reader.Fail();
}

void writeIdPair(BinaryWriter& writer, const ViewPair& pair) {
  writer.Write(pair.first);
  writer.Write(pair.second);
}

void writeViewPairs(BinaryWriter& writer, const std::set<ViewPair>& pairs) {
  writeRecords(writer, pairs, writeIdPair);
}

std::set<ViewPair> readViewPairs(BinaryReader& reader) {
  const std::vector<ViewPair> pairs = readRecords(reader, sizeof(ViewPair), readIdPair);
  // The set sorts the pairs and drops duplicates, so the result can be smaller than the stored
  // count.
  return {pairs.begin(), pairs.end()};
}

void writeIntrinsic(BinaryWriter& writer, const IntrinsicBase* intrinsic) {
  // A null camera is stored as its type alone, and `readIntrinsic` likewise reads nothing after
  // that type.
  writer.Write(intrinsic ? intrinsic->GetIntrinsicType() : IntrinsicType::None);
  if (!intrinsic) return;
  writer.Write<std::uint32_t>(intrinsic->GetImageWidth());
  writer.Write<std::uint32_t>(intrinsic->GetImageHeight());
  const std::vector<double> params = intrinsic->GetParams();
  writer.WriteCount(params.size());
  writer.WriteArray(params);
}

RefPtr<IntrinsicBase> readIntrinsic(BinaryReader& reader) {
  const auto type = reader.Read<IntrinsicType>();
  if (type == IntrinsicType::None) return nullptr;
  const auto width = reader.Read<std::uint32_t>();
  const auto height = reader.Read<std::uint32_t>();
  std::vector<double> params;
  // The argument is evaluated before the call, so the count is read ahead of the parameters. A
  // failure gives null, as a stored null camera does.
  if (!reader.ReadArray(params, reader.Read<std::uint64_t>())) return nullptr;
  return makeIntrinsic(type == kOtherFisheyeCode ? IntrinsicType::Fisheye : type, width, height,
                       params);
}

}  // namespace quiltmere::core
