/*
 * Encodes a mesh part with OpenCTM in memory and tells beforehand whether the part is too large
 * for 16-bit indices. The size test simulates how a viewer cuts the triangles into chunks, because
 * vertices shared between chunks are then counted more than once.
 */
#include "mvs/lodmesh/threemx/CtmGeometry.h"

#include <memory>
#include <sstream>

#include <openctm.h>

#include "foundation/text/Log.h"

namespace quiltmere::mvs {
namespace {

constexpr std::size_t kMaxVertices = 65535;
// Viewers cut a geometry into chunks of this size, each with its own copy of the vertices it uses.
constexpr std::size_t kMaxChunkIndices = 65535;
constexpr std::size_t kMaxChunkVertices = 32700;

// Remembers for each vertex the last chunk that used it; 0 stands for none, as chunks count from
// 1. A vertex used twice in chunk 1 and once in chunk 2 adds 2 to the total.
std::size_t vertexCountOfChunks(const MeshPart& part) {
  std::vector<std::uint32_t> lastChunkOf(part.positions.size(), 0);
  std::uint32_t chunk = 1;
  std::size_t total = 0, chunkIndices = 0, chunkVertices = 0;
  for (const std::uint32_t vertex : part.triangles) {
    // Assumes that the next triangle brings three new vertices, so a chunk may close slightly
    // early. With 32698 vertices it is full, with 32697 it still takes one more triangle.
    const bool full = chunkIndices + 3 > kMaxChunkIndices || chunkVertices + 3 > kMaxChunkVertices;
    // A chunk ends only between triangles, never inside one.
    if (full && chunkIndices % 3 == 0) {
      ++chunk;
      chunkIndices = chunkVertices = 0;
    }
    ++chunkIndices;
    if (std::exchange(lastChunkOf[vertex], chunk) != chunk) {
      ++chunkVertices;
      ++total;
    }
  }
  return total;
}

/// A stream, since it fails rather than throws through the library's C code.
CTMuint CTMCALL appendToStream(const void* bytes, CTMuint count, void* stream) {
  // Returning 0 tells the library that the write has failed.
  return static_cast<std::ostream*>(stream)->write(static_cast<const char*>(bytes), count) ? count
                                                                                           : 0;
}

}  // namespace

// The cheap test comes first; the chunks are counted only when the plain vertex count fits.
bool NeedsSplit(const MeshPart& part) {
  return part.positions.size() > kMaxVertices || vertexCountOfChunks(part) > kMaxVertices;
}

std::optional<std::string> EncodeCtm(const MeshPart& part) {
  std::vector<CTMfloat> vertices;
  for (const Eigen::Vector3d& point : part.positions) {
    vertices.insert(vertices.end(), point.begin(), point.end());
  }
  const std::unique_ptr<void, decltype(&ctmFreeContext)> context(ctmNewContext(CTM_EXPORT),
                                                                 ctmFreeContext);
  // The library keeps pointers to the arrays and does not copy them, so they must live until the
  // mesh is saved.
  ctmDefineMesh(context.get(), vertices.data(), part.positions.size(), part.triangles.data(),
                part.triangles.size() / 3, nullptr);
  // Passes the pairs as one run of floats, so there must be one pair for each position.
  if (!part.texCoords.empty()) ctmAddUVMap(context.get(), part.texCoords.front().data(), "", "");
  std::ostringstream stream;
  ctmSaveCustom(context.get(), appendToStream, static_cast<std::ostream*>(&stream));

  const CTMenum error = ctmGetError(context.get());
  // Checks the stream as well as the library's own error state.
  if (error == CTM_NONE && stream) return stream.str();
  logError("OpenCTM failed: ", ctmErrorString(error));
  return std::nullopt;
}

}  // namespace quiltmere::mvs
