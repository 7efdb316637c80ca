/*
 * Writes undistorted copies of a block's photos into a folder, with a subfolder for each group.
 * `RemoveImagesDisto` derives the cameras from the block, checks all targets before it writes
 * anything, and then handles one photo after another; the parallel work is inside an image, over
 * its rows. The first failure ends the run, and copies written before it stay on disk.
 */
#include "master/exchange/Undistortion.h"

#include <set>

#include "core/camera/Calibration.h"
#include "foundation/Parallel.h"
#include "foundation/image/ImageFile.h"
#include "foundation/image/RgbImage.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"

namespace quiltmere::master {
namespace {

constexpr int kJpegQuality = 90;

// Goes through the pixels of the result and asks where the lens put each in the source, so that no
// holes arise as they would the other way round. An iteration writes to its own row alone, so the
// rows need no lock.
RgbImage resample(const RgbImage& source, const core::IntrinsicBase& camera) {
  RgbImage result(source.width(), source.height());
  const Eigen::Array2d lastPixel(source.width() - 1, source.height() - 1);
  parallelFor(source.height(), [&](std::size_t y) {
    for (int x = 0; x < source.width(); ++x) {
      const Eigen::Array2d at = camera.DistortPixel(Eigen::Vector2d(x, y));
      // Both ends are included: with a width of 100, x may run from 0 to 99. A NaN position fails
      // the comparisons too and leaves the pixel untouched.
      if ((at >= 0).all() && (at <= lastPixel).all())
        result(x, y) = source.SampleBilinear(at.y(), at.x());
    }
  });
  return result;
}

// A target depends on the group's ID and the file name alone. Photos a/1.jpg and b/1.jpg clash
// within a group, but not in two different groups.
bool checkTargets(const PhotoGroups& groups, const Path& folder) {
  std::set<Path> targets;
  for (const auto& group : groups.GetGroups()) {
    for (const auto& photo : group->GetPhotos()) {
      const Path target = undistortedImagePath(folder, *group, *photo);
      if (!targets.insert(target).second || isSameFile(target, toPath(photo->GetPhotoFile()))) {
        return fail("an undistorted image would replace another image:", target);
      }
    }
  }
  return true;
}

}  // namespace

Path undistortedImagePath(const Path& folder, const PhotoGroup& group, const Photo& photo) {
  return folder / std::to_string(group.GetID()) /
         toForwardSlashes(toPath(photo.GetPhotoFile())).filename();
}

bool RemoveImagesDisto(AeroTriangulation& block, const Path& folder) {
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  // The order matters: the folder is created after the conversion and the check have succeeded, so
  // a refused block leaves no folder behind.
  if (!block.ConvertToCalibration(calibration.get(), FocalLengthRule::GuessWhenMissing,
                                  TrackSelection::OnlyFlagged) ||
      !checkTargets(*block.GetPhotoGroups(), folder) || !createDirectories(folder)) {
    return false;
  }
  for (const auto& group : block.GetPhotoGroups()->GetGroups()) {
    const auto camera = calibration->intrinsicGroups.Find(group->GetID());
    for (const auto& photo : group->GetPhotos()) {
      const Path target = undistortedImagePath(folder, *group, *photo);
      // The test for a missing camera must stay first, since the last call dereferences `camera`.
      if (camera == calibration->intrinsicGroups.end() || !createParentDirectories(target) ||
          !UndistortImage(toPath(photo->GetPhotoFile()), *camera->intrinsic, target)) {
        return fail("cannot undistort the image:", photo->GetPhotoFile());
      }
    }
  }
  return true;
}

bool UndistortImage(const Path& source, const core::IntrinsicBase& camera, const Path& target) {
  RgbImage image;
  if (!loadRgbImage(source, image)) return false;
  // The camera maps pixels of the size it was calibrated for, so an image of another size is
  // refused, not scaled.
  if (static_cast<unsigned>(image.width()) != camera.GetImageWidth() ||
      static_cast<unsigned>(image.height()) != camera.GetImageHeight()) {
    return fail("Image dimensions not matched");
  }
  // Without distortion the pixels stay as loaded, but the image is still encoded anew, not copied
  // as a file.
  if (camera.HasDistortion()) image = resample(image, camera);
  return saveImage(target, image.bytes(), image.width(), image.height(), RgbImage::kChannels,
                   kJpegQuality);
}

}  // namespace quiltmere::master
