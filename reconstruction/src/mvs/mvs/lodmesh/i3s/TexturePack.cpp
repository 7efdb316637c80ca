/*
 * Combines the images that a mesh uses into one picture and moves the texture coordinates to
 * match. packTextures finds the texture of each face, makes a cell for each distinct one, and has
 * the cells arranged, painted and mapped in that order, since painting and mapping need the places
 * that arranging sets. The coordinates change only after the last check, so a failure leaves them
 * as they were.
 */
#include "mvs/lodmesh/i3s/TexturePack.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/text/Log.h"

namespace quiltmere::mvs {
namespace {

constexpr std::int64_t kMaxJpegSide = 65500;
/// Each image repeats its edge this far, so that filtering does not reach into the next.
constexpr int kGutter = 8;
/// JPEG mixes the colours within blocks of this side, so no two cells may share one.
constexpr int kJpegBlock = 16;
constexpr RgbPixel kGrey{128, 128, 128};

// Adds the gutter on both sides and rounds up to whole blocks: 100 pixels become 116 and then 128,
// and a single pixel becomes 17 and then 32.
std::int64_t cellSide(std::int64_t imageSide) {
  return (imageSide + 2 * kGutter + kJpegBlock - 1) / kJpegBlock * kJpegBlock;
}

/// An image with its gutter, and its place in the pack.
struct Cell {
  std::int64_t Width() const { return cellSide(image.width()); }
  std::int64_t Height() const { return cellSide(image.height()); }

  RgbImage image;
  std::int64_t left = 0;
  std::int64_t top = 0;
};

/// By texture index.
using Cells = std::map<std::int32_t, Cell>;

struct PackSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

/// Fills rows with the cells, the tallest first, and aims at a square.
PackSize arrange(Cells& cells) {
  std::vector<Cell*> order;
  double area = 0;
  for (auto& [texture, cell] : cells) {
    order.push_back(&cell);
    area += static_cast<double>(cell.Width()) * cell.Height();
  }
  // A row's first cell is its tallest, so the cells after it fit under the height it sets. Equal
  // heights keep the order of their texture indices, which makes the layout repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [](const Cell* a, const Cell* b) { return a->Height() > b->Height(); });

  const double rowWidth = std::ceil(std::sqrt(area));
  PackSize size;
  std::int64_t left = 0, top = 0;
  for (Cell* cell : order) {
    // Cells of 128, 128 and 32 squared have an area of 33792 and a row width of 184. The second
    // would reach 256, so it opens a row at top 128; the third reaches 160 and stays beside it.
    // The pack is 160 x 256.
    if (left + cell->Width() > rowWidth) {
      left = 0;
      top = size.height;
    }
    cell->left = left;
    cell->top = top;
    left += cell->Width();
    size = {std::max(size.width, left), std::max(size.height, top + cell->Height())};
  }
  return size;
}

void paint(const Cell& cell, RgbImage& pack) {
  const RgbImage& image = cell.image;
  for (int y = 0; y < cell.Height(); ++y) {
    const RgbPixel* source = image.Row(std::clamp(y - kGutter, 0, image.height() - 1));
    RgbPixel* target = pack.Row(cell.top + y) + cell.left;
    for (int x = 0; x < cell.Width(); ++x) {
      // Clamping fills the gutter and the rounding alike. For an image 100 wide in a cell of 128,
      // columns 0 to 7 repeat its first pixel and 108 to 127 its last.
      target[x] = source[std::clamp(x - kGutter, 0, image.width() - 1)];
    }
  }
}

/// Coordinates beyond the image stay on its edge, as a viewer would have them.
Eigen::Vector2f toPack(const Eigen::Vector2f& uv, const Cell& cell, const RgbImage& pack) {
  const Eigen::Array2d inImage = uv.cast<double>().array().max(0).min(1);
  // In a pack 256 wide, u = 0.5 of an image 100 wide whose cell starts at 128 falls on pixel 128 +
  // 8 + 50 = 186, which gives about 0.727.
  const Eigen::Array2d pixel = Eigen::Array2d(cell.left + kGutter, cell.top + kGutter) +
                               inImage * Eigen::Array2d(cell.image.width(), cell.image.height());
  return (pixel / Eigen::Array2d(pack.width(), pack.height())).cast<float>();
}

// Has one entry for each live face, in the order of Live, which the corner arrays must share. An
// index outside the map's list counts as no texture.
std::vector<std::int32_t> textureOfEachFace(const MVSMesh& mesh) {
  const MVSMesh::UVMap& map = *mesh.FindTexturedUVMap();
  std::vector<std::int32_t> textures;
  for (const FaceIndex face : mesh.Surface().Live(Element::Face)) {
    const std::int32_t texture = map.faceTexture[face];
    const bool listed = texture >= 0 && static_cast<std::size_t>(texture) < map.textures.size();
    textures.push_back(listed ? texture : kNoTexture);
  }
  return textures;
}

}  // namespace

std::optional<RgbImage> packTextures(const MVSMesh& mesh, const std::vector<RgbImage>& textures,
                                     std::vector<Eigen::Vector2f>& texCoords) {
  if (mesh.FindTexturedUVMap()->textures.size() == 1) return textures.front();
  const std::vector<std::int32_t> faceTextures = textureOfEachFace(mesh);
  Cells cells;
  // Only textures that some face uses get a cell, so an unused image takes no room and may even be
  // empty.
  for (const std::int32_t texture : faceTextures) cells.try_emplace(texture);
  for (auto& [texture, cell] : cells) {
    cell.image = texture == kNoTexture ? RgbImage(1, 1, true, kGrey) : textures[texture];
    if (cell.image.IsEmpty()) {
      logError("texture ", texture, " is empty");
      return std::nullopt;
    }
  }
  // The picture is that one image unchanged, so the coordinates already fit.
  if (cells.size() == 1) return cells.begin()->second.image;

  const PackSize size = arrange(cells);
  // Checked before the pack is allocated, as its size could be huge.
  if (std::max(size.width, size.height) > kMaxJpegSide) {
    logError("the packed textures are too large for JPEG: ", size.width, " x ", size.height);
    return std::nullopt;
  }
  RgbImage pack(size.width, size.height);
  for (const auto& [texture, cell] : cells) paint(cell, pack);
  for (std::size_t corner = 0; corner < texCoords.size(); ++corner) {
    // Three corners in a row belong to one face: corners 3 to 5 are those of the second. The cell
    // exists, because the same list of textures filled the map.
    texCoords[corner] = toPack(texCoords[corner], cells[faceTextures[corner / 3]], pack);
  }
  return pack;
}

}  // namespace quiltmere::mvs
