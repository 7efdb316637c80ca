/*
 * Wraps a glTF model in a b3dm container. The glTF part is prepared first, because the header
 * states the total size ahead of the content. Exactly one of `glb` and `gltf1` is then filled, and
 * it decides both the size and what is written last.
 */
#include "mvs/lodmesh/cesium/B3dm.h"

#include <chrono>
#include <limits>
#include <optional>

#include "foundation/storage/BinaryWriter.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/OutputFile.h"
#include "mvs/lodmesh/cesium/Glb.h"

namespace quiltmere::mvs {
namespace {

// Four bytes of magic, then six 32-bit fields: version, total size and four table lengths.
constexpr std::size_t kHeaderBytes = 28;
/// The blanks make the glTF begin at a multiple of 8.
constexpr std::string_view kFeatureTable = R"({"BATCH_LENGTH":0}  )";
// The lengths of the feature table's binary part and of the batch table's JSON and binary parts,
// all written as 0.
constexpr int kUnusedTables = 3;

Glb layOutGlbAndPrintTime(const GltfModel& model) {
  using Clock = std::chrono::steady_clock;
  // The time covers laying out the GLB, not writing the file.
  const auto start = Clock::now();
  Glb glb(model);
  printLine("Time: ", (Clock::now() - start) / std::chrono::milliseconds(1), " ms");
  return glb;
}

}  // namespace

bool writeB3DM(const Path& file, const GltfModel& model, B3dmForm form, Mipmaps mipmaps) {
  std::optional<Glb> glb;
  std::optional<std::string> gltf1;
  if (form == B3dmForm::Gltf2) {
    glb.emplace(layOutGlbAndPrintTime(model));
  } else if (!(gltf1 = WriteBinaryGltf1(model, mipmaps))) {
    return false;
  }
  // With the table the glTF starts at 28 + 20 = 48; in the bare form it starts at 28 and the table
  // length is 0.
  const std::string_view featureTable = form == B3dmForm::BareGltf1 ? "" : kFeatureTable;
  const std::uint64_t size =
      kHeaderBytes + featureTable.size() + (glb ? glb->Size() : gltf1->size());
  // The header's size field has 32 bits. Checked before the file is opened, so a refused model
  // leaves an existing file untouched.
  if (size > std::numeric_limits<std::uint32_t>::max()) return fail("b3dm too large: ", size);

  const auto write = [&](BinaryWriter& b3dm) {
    b3dm.WriteBytes("b3dm");
    b3dm.Write<std::uint32_t>(1);
    b3dm.Write<std::uint32_t>(size);
    b3dm.Write<std::uint32_t>(featureTable.size());
    for (int table = 0; table < kUnusedTables; ++table) b3dm.Write<std::uint32_t>(0);
    b3dm.WriteBytes(featureTable);
    if (glb) {
      glb->WriteTo(b3dm);
    } else {
      b3dm.WriteBytes(*gltf1);
    }
  };
  return writeOutputFile(file, write, "Failed to open b3dm file for write",
                         "Write error while writing b3dm file");
}

}  // namespace quiltmere::mvs
