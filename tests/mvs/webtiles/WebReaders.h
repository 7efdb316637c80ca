#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/lod/LodCheck.h"

// The web formats as other people's readers see them, and S3MB, which no reader by others knows,
// as its layout says.

namespace quiltmere::test {

/// What the readers of tests/node find in the 3D Tiles and I3S files below a folder, read once.
class NodeReaders {
 public:
  /// Throws when node fails.
  explicit NodeReaders(const Path& folder);
  explicit NodeReaders(const std::vector<Path>& files);

  /// Throws for a file that was not below the folder, and fails the test for one that the readers
  /// or the glTF validator found fault with.
  LodFileContent Read(const Path& file) const;

  std::size_t FileCount() const { return contents_.size(); }

 private:
  std::map<Path, LodFileContent> contents_;
  std::map<Path, std::vector<std::string>> problems_;
};

struct S3mbTexture {
  std::string name;
  std::uint32_t maxMipLevel, width, height;
  std::string data;
};

struct S3mbFile {
  struct PageLOD {
    float rangeValue;
    LodSphere sphere;
    std::string childFile;
    std::vector<std::string> geometries;
  };

  std::vector<PageLOD> pageLODs;
  /// By geometry name, three for each triangle, relative to the origin.
  std::map<std::string, std::vector<Eigen::Vector3d>> corners;
  std::map<std::string, std::string> materialOf;
  std::vector<S3mbTexture> textures;
  std::string materials;
};

/// Throws unless the file holds exactly what its layout says, to its last byte.
S3mbFile parseS3mb(const Path& file);

/// For an S3M scene file or S3MB file.
LodFileContent readS3m(const Path& file, const Eigen::Vector3d& origin);

/// Red, green and blue of the first pixel of DXT5 blocks.
Eigen::Vector3i firstDxt5Pixel(const std::string& blocks);

}  // namespace quiltmere::test
