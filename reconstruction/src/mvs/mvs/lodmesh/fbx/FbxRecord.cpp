#include "mvs/lodmesh/fbx/FbxRecord.h"

namespace quiltmere::mvs {
namespace {

using namespace std::string_view_literals;

constexpr auto kMagic = "Kaydara FBX Binary  \0\x1a\0"sv;
/// Three 64-bit numbers and the length of the name. A head of zeros ends a list of records.
constexpr std::size_t kHeadBytes = 25;

// Readers check the file id and the footer id against the creation time, by a rule that is not
// published. These three are known to belong together.
constexpr auto kCreationTime = "1970-01-01 10:00:00:000"sv;
constexpr auto kFileId = "\x28\xb3\x2a\xeb\xb6\x24\xcc\xc2\xbf\xc8\xb0\x2a\xa9\x2b\xfc\xf1"sv;
constexpr auto kFooterId = "\xfa\xbc\xab\x09\xd0\xc8\xd4\x66\xb1\x76\xfb\x83\x1c\xf7\x26\x7e"sv;

constexpr std::size_t kFooterAlignment = 16;
constexpr std::size_t kFooterZeros = 120;
constexpr auto kEndMagic = "\xf8\x5a\x8c\x6a\xde\xf5\xd9\x7e\xec\xe9\x0c\xe3\x75\x8f\x29\x0b"sv;

void writeFooter(BinaryWriter& out) {
  out.WriteBytes(kFooterId);
  out.Write<std::uint32_t>(0);
  out.WriteBytes(std::string(kFooterAlignment - out.Size() % kFooterAlignment, '\0'));
  out.Write(FbxRecord::kVersion);
  out.WriteBytes(std::string(kFooterZeros, '\0'));
  out.WriteBytes(kEndMagic);
}

}  // namespace

void FbxRecord::AddFileIdentity() {
  Add("FileId", Raw{kFileId});
  Add("CreationTime", kCreationTime);
}

bool FbxRecord::WriteFile(std::ostream& out) {
  BinaryWriter writer(out);
  writer.WriteBytes(kMagic);
  writer.Write(kVersion);
  WriteChildren(writer);
  writeFooter(writer);
  return writer.Flush();
}

void FbxRecord::PutBytes(char type, std::string_view bytes) {
  PutTagged<std::uint32_t>(type, bytes.size());
  values_.WriteBytes(bytes);
}

std::uint64_t FbxRecord::Size() const {
  std::uint64_t size = kHeadBytes + name_.size() + values_.Size() + (HasEndMark() ? kHeadBytes : 0);
  for (const FbxRecord& child : children_) size += child.Size();
  return size;
}

void FbxRecord::Write(BinaryWriter& out) {
  out.WriteCount(out.Size() + Size());
  out.WriteCount(valueCount_);
  out.WriteCount(values_.Size());
  out.Write<std::uint8_t>(name_.size());
  out.WriteBytes(name_);
  out.WriteBytes(values_.TakeBytes());
  WriteChildren(out);
}

void FbxRecord::WriteChildren(BinaryWriter& out) {
  for (FbxRecord& child : children_) child.Write(out);
  if (HasEndMark()) out.WriteBytes(std::string(kHeadBytes, '\0'));
}

}  // namespace quiltmere::mvs
