/*
 * Packs the gathered textures, materials and page LODs into one S3MB file. Save turns each kind
 * into a section of bytes, joins the sections in a fixed order with their sizes in front, deflates
 * the result and writes it behind a version number. The helpers go from whole sections down to
 * vertex and index blocks, and pages refer to geometries, and geometries to materials, by name.
 */
#include "mvs/lodmesh/s3m/S3MBWriter.h"

#include <limits>

#include <zlib.h>

#include "foundation/storage/BinaryWriter.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/OutputFile.h"
#include "mvs/lodmesh/s3m/S3MBMaterials.h"
#include "mvs/lodmesh/s3m/TextureCompression.h"

// Every section begins at a multiple of 4, so padding within a section aligns the payload too.

namespace quiltmere::mvs {
namespace {

using PageLOD = S3MBWriter::PageLOD;
using Skeleton = S3MBWriter::Skeleton;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

constexpr float kVersion = 1.0F;
constexpr std::size_t kAlignment = 4;
constexpr std::size_t kWideIndicesFrom = 65536;
constexpr uint16_t kRangeInPixels = 1;
constexpr uint32_t kUncompressedVertices = 1;
constexpr uint8_t kIndexed = 1;
constexpr uint8_t kTriangleList = 4;
constexpr uint32_t kDxtCompressionCode = 14;
constexpr uint32_t kRgbaPixelFormatCode = 13;

// Sizes take 32 bits. deflatePayload turns down a payload too large for that, which also covers
// the sections inside it.
void writeSized(BinaryWriter& out, std::string_view bytes) {
  out.Write<uint32_t>(bytes.size());
  out.WriteBytes(bytes);
}

void writePaddedName(BinaryWriter& out, std::string_view name) {
  writeSized(out, name);
  out.PadTo(kAlignment);
}

// Names in this section are packed without padding, unlike those of geometrySection; only the end
// of the section is padded.
std::string pageLODSection(const std::vector<PageLOD>& pageLODs) {
  BinaryWriter out;
  out.Write<uint32_t>(pageLODs.size());
  for (const PageLOD& page : pageLODs) {
    out.Write(page.rangeValue);
    out.Write(kRangeInPixels);
    for (const double coordinate : page.centre) out.Write(coordinate);
    out.Write(page.radius);
    writeSized(out, page.childFile);
    out.Write<uint32_t>(page.geometries.size());
    for (const Skeleton& geometry : page.geometries) {
      // Each geometry forms a group of its own: an identity matrix, a count of one, and the name
      // under which geometrySection stores the data.
      for (const double element : kIdentityMatrix) out.Write(element);
      out.Write<uint32_t>(1);
      writeSized(out, geometry.name);
    }
  }
  out.PadTo(kAlignment);
  return out.TakeBytes();
}

template <class Vector>
void writeAttribute(BinaryWriter& out, const std::vector<Vector>& values) {
  // An empty attribute consists of this zero count alone; the component count and the values are
  // left out.
  out.Write<uint32_t>(values.size());
  if (values.empty()) return;
  // Three for positions and normals, two for texture coordinates. The two 16-bit fields together
  // fill 4 bytes, and floats follow, so no padding is needed.
  out.Write<uint16_t>(Vector::SizeAtCompileTime);
  out.Write<uint16_t>(0);
  out.WriteArray(values);
}

void writeSetCount(BinaryWriter& out, uint16_t count) {
  out.Write(count);
  out.PadTo(kAlignment);
}

void writeVertexBlock(BinaryWriter& out, const Skeleton& geometry) {
  writeAttribute(out, geometry.positions);
  writeAttribute(out, geometry.normals);
  // No vertex colours of either kind.
  out.Write<uint32_t>(0);
  out.Write<uint32_t>(0);
  writeSetCount(out, geometry.texCoords.empty() ? 0 : 1);
  if (!geometry.texCoords.empty()) writeAttribute(out, geometry.texCoords);
  // No instances.
  writeSetCount(out, 0);
}

void writeIndexBlock(BinaryWriter& out, const Skeleton& geometry) {
  const std::vector<uint32_t>& indices = geometry.indices;
  // The number of indices decides, not the largest index. That works as long as each vertex is
  // used by some index: 65,535 indices then reach at most vertex 65,534, which fits 16 bits.
  const bool wide = indices.size() >= kWideIndicesFrom;
  out.Write<uint32_t>(1);
  out.Write<uint32_t>(indices.size());
  out.Write<uint8_t>(wide);
  out.Write(kIndexed);
  out.Write(kTriangleList);
  // Three single bytes precede this, so one byte of padding follows.
  out.PadTo(kAlignment);
  if (wide) {
    out.WriteArray(indices);
  } else {
    out.WriteArray(std::vector<uint16_t>(indices.begin(), indices.end()));
  }
  // An odd number of 16-bit indices ends off the boundary: one triangle takes 6 bytes and gets 2
  // of padding.
  out.PadTo(kAlignment);
  out.Write<uint32_t>(1);
  writePaddedName(out, geometry.material);
}

std::string geometrySection(const std::vector<PageLOD>& pageLODs) {
  // The total over all pages stands before the first geometry, so it has to be known before any is
  // written.
  std::size_t count = 0;
  for (const PageLOD& page : pageLODs) count += page.geometries.size();
  BinaryWriter out;
  out.Write<uint32_t>(count);
  for (const PageLOD& page : pageLODs) {
    for (const Skeleton& geometry : page.geometries) {
      writePaddedName(out, geometry.name);
      out.Write(kUncompressedVertices);
      writeVertexBlock(out, geometry);
      writeIndexBlock(out, geometry);
    }
  }
  return out.TakeBytes();
}

std::string textureSection(const std::vector<S3MBWriter::TextureData>& textures) {
  BinaryWriter out;
  out.Write<uint32_t>(textures.size());
  for (const S3MBWriter::TextureData& texture : textures) {
    writePaddedName(out, texture.name);
    out.Write(texture.maxMipLevel);
    out.Write(texture.width);
    out.Write(texture.height);
    out.Write(kDxtCompressionCode);
    out.Write<uint32_t>(texture.data.size());
    out.Write(kRgbaPixelFormatCode);
    // DXT5 blocks are 16 bytes long, so the data keeps the alignment without padding.
    out.WriteBytes(texture.data);
  }
  return out.TakeBytes();
}

/// None also for a payload whose sizes would not fit their 32 bits.
std::optional<std::string> deflatePayload(const std::string& payload) {
  // The worst case is reserved first, because compress needs room for its whole output.
  uLongf size = compressBound(payload.size());
  if (size > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  std::string deflated(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
               reinterpret_cast<const Bytef*>(payload.data()), payload.size()) != Z_OK) {
    return std::nullopt;
  }
  // compress has set size to the bytes it used, and the unused rest is cut off.
  deflated.resize(size);
  return deflated;
}

}  // namespace

// The image is compressed at once, so it need not outlive the call. After a failure the list of
// textures is unchanged.
bool S3MBWriter::AddTexture(const RgbImage& image, const std::string& name) {
  auto blocks = compressDxt5(image);
  if (!blocks) return fail("nvtt compress failed");
  textures_.push_back({name, highestMipLevel(image), static_cast<uint32_t>(image.width()),
                       static_cast<uint32_t>(image.height()), std::move(*blocks)});
  return true;
}

bool S3MBWriter::Save(const Path& path) const {
  // Formatted before the payload is built, so a failure here costs no packing or compression.
  const auto materials = formatJson(describeMaterials(materials_), JsonLayout::Compact);
  if (!materials) return false;
  BinaryWriter payload;
  payload.Write<uint32_t>(0);
  writeSized(payload, pageLODSection(pageLODs_));
  writeSized(payload, geometrySection(pageLODs_));
  payload.Write<uint32_t>(0);
  writeSized(payload, textureSection(textures_));
  writeSized(payload, *materials);

  // Read before TakeBytes hands the bytes over; it serves the log message.
  const std::uint64_t payloadSize = payload.Size();
  const auto deflated = deflatePayload(payload.TakeBytes());
  if (!deflated) {
    logError("zip compress faild,buffer size:", payloadSize);
    return fail("zip data failed");
  }
  BinaryWriter file;
  // The version and the deflated size stay outside the compressed part, so they can be read before
  // inflating.
  file.Write(kVersion);
  writeSized(file, *deflated);
  return writeOutputFile(path, file.TakeBytes(), "open File Failed for S3M");
}

}  // namespace quiltmere::mvs
