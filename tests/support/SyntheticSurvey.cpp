/*
 * Makes a calibration whose true geometry is known: photos on a grid over a wavy terrain, and
 * points whose pixels are projected from their positions without noise. The layout is worked out
 * in east, north and up, then carried into the survey's frame by one pose. The random numbers come
 * from a single engine with a fixed seed, so the same settings give the same survey, and the order
 * of the draws is part of the result.
 */
#include "tests/support/SyntheticSurvey.h"

#include <cmath>
#include <random>

#include "core/camera/Pinhole_Intrinsic_Brown_T2.h"
#include "core/geodesy/Rotations.h"
#include "core/geodesy/WGS84Ellipsoid.h"

namespace quiltmere::test {
namespace {

using Survey = SyntheticSurvey;

constexpr std::uint32_t kSeed = 20240611;
constexpr double kDegree = M_PI / 180;
/// How far the drone strays from the grid. Within these, a photo sees all of the cells around it.
constexpr double kGreatestDrift = 1;
constexpr double kGreatestTilt = 1 * kDegree;
constexpr int kCellCorners = 4;
constexpr std::size_t kCheckPointInterval = 5;

// A width of 600 gives 400 rows, a focal length of 400 pixels and a principal point at (301.2,
// 199.2), slightly off the centre. Without distortion its five coefficients are zero.
RefPtr<core::IntrinsicBase> makeCamera(unsigned width, bool distorted) {
  const unsigned height = width * 2 / 3;
  const double lens = distorted ? 1 : 0;
  return new core::Pinhole_Intrinsic_Brown_T2(width, height, width * 2.0 / 3, width * 0.502,
                                              height * 0.498, 1, 0, -0.05 * lens, 0.02 * lens,
                                              -0.003 * lens, 4e-4 * lens, -3e-4 * lens);
}

class SurveyBuilder {
 public:
  explicit SurveyBuilder(const Survey& survey)
      : survey_(survey),
        frameFromEnu_(survey.FrameFromEnu()),
        camera_(makeCamera(survey.imageWidth, survey.distorted)) {}

  RefPtr<core::Calibration> Build() {
    calibration_->geographic = survey_.frame == Survey::Frame::Ecef;
    calibration_->intrinsicGroups.Insert({Survey::kGroupId, L"Drone camera", camera_});
    // Views come before points, as MakePoint projects through their stored poses. Tracks are drawn
    // last, so another trackCount leaves the views and control points unchanged.
    for (int strip = 0; strip < survey_.strips; ++strip) {
      for (int photo = 0; photo < survey_.photosPerStrip; ++photo) AddView(photo, strip);
    }
    for (std::size_t i = 0; i < survey_.controlPointCount; ++i) AddControlPoint(i);
    calibration_->tracks.reserve(survey_.trackCount);
    for (std::size_t i = 0; i < survey_.trackCount; ++i) {
      calibration_->tracks.push_back(MakePoint(2 + Below(kCellCorners - 1)));
    }
    return calibration_;
  }

 private:
  // The standard distributions differ between libraries; the engine does not.
  int Below(int limit) { return static_cast<int>(random_() % limit); }
  double Fraction() { return static_cast<double>(random_()) / std::mt19937::max(); }

  Eigen::Vector3d Jitter(double greatest) {
    Eigen::Vector3d jitter;
    for (double& value : jitter) value = greatest * (2 * Fraction() - 1);
    return jitter;
  }

  // Centres the grid on zero: five photos lie at -2 to 2 spacings. A fraction falls between two
  // photos, which MakePoint uses.
  double East(double photo) const {
    return (photo - (survey_.photosPerStrip - 1) / 2.0) * Survey::kPhotoSpacing;
  }
  double North(double strip) const {
    return (strip - (survey_.strips - 1) / 2.0) * Survey::kStripSpacing;
  }
  // Counts along the strips in the order in which Build adds the views, so that an id is also an
  // index into them: with 5 photos per strip, photo 2 of strip 1 is 7.
  std::int32_t ViewId(int photo, int strip) const { return strip * survey_.photosPerStrip + photo; }

  void AddView(int photo, int strip) {
    const Eigen::Vector3d centerInEnu =
        Eigen::Vector3d(East(photo), North(strip), Survey::kGroundHeight + Survey::kFlightHeight) +
        Jitter(kGreatestDrift);
    const Eigen::Vector3d tilt = Jitter(kGreatestTilt);
    // Half a turn about the east axis looks straight down, with north at the top of the photo.
    const Eigen::Matrix3d cameraFromEnu = core::rotationZYX(M_PI + tilt.x(), tilt.y(), tilt.z());

    core::View view;
    view.id = ViewId(photo, strip);
    view.groupId = Survey::kGroupId;
    view.imagePath = utf8ToWide(formatString("photos/IMG_%05d.jpg", view.id));
    // The pose pairs the rotation from the frame to the camera with the camera's centre in the
    // frame.
    view.pose = core::ViewPose{
        {cameraFromEnu * frameFromEnu_.rotation.transpose(), frameFromEnu_.Apply(centerInEnu)}};
    calibration_->views.Insert(view);

    // Links neighbours and both diagonals of each cell, so any two photos that measure a common
    // point form a pair, with the smaller id first.
    auto& pairs = calibration_->viewPairs;
    if (photo > 0) pairs.emplace(ViewId(photo - 1, strip), view.id);
    if (strip > 0) pairs.emplace(ViewId(photo, strip - 1), view.id);
    if (photo > 0 && strip > 0) {
      pairs.emplace(ViewId(photo - 1, strip - 1), view.id);
      pairs.emplace(ViewId(photo, strip - 1), ViewId(photo - 1, strip));
    }
  }

  /// A point of the terrain in a random cell of the grid, measured from the cell's corners.
  core::CalibrationPoint MakePoint(int measurementCount) {
    // Needs at least two strips of two photos, or the limit is 0 and the remainder undefined.
    const int photo = Below(survey_.photosPerStrip - 1);
    const int strip = Below(survey_.strips - 1);
    const double east = East(photo + Fraction());
    const double north = North(strip + Fraction());

    core::CalibrationPoint point;
    point.position = frameFromEnu_.Apply({east, north, Survey::TerrainHeight(east, north)});
    for (int channel = point.kRed; channel <= point.kBlue; ++channel) {
      point.flags[channel] = static_cast<std::uint8_t>(random_());
    }
    point.measurements.reserve(measurementCount);
    const int firstCorner = Below(kCellCorners);
    for (int i = 0; i < measurementCount; ++i) {
      // Corners wrap round: from corner 3, two measurements take corners 3 and 0. At most four are
      // asked for, so no photo repeats.
      const int corner = (firstCorner + i) % kCellCorners;
      const std::int32_t id = ViewId(photo + corner % 2, strip + corner / 2);
      const core::Pose& cameraFromFrame = calibration_->views.elements()[id].pose->pose;
      point.measurements.emplace_back(id, camera_->Project(cameraFromFrame.Apply(point.position)));
    }
    return point;
  }

  void AddControlPoint(std::size_t index) {
    const core::CalibrationPoint track = MakePoint(kCellCorners);
    calibration_->controlTracks.push_back(track);
    // Names count from 1, and with an interval of 5, GCP5 and GCP10 are check points.
    calibration_->controlPoints.push_back(
        {track, survey_.SrsDefinition(), L"GCP" + std::to_wstring(index + 1),
         core::ControlPointCategory::Full, 0.01, 0.02, (index + 1) % kCheckPointInterval == 0});
  }

  const Survey& survey_;
  const core::Pose frameFromEnu_;
  const RefPtr<core::IntrinsicBase> camera_;
  const RefPtr<core::Calibration> calibration_ = core::Calibration::Create();
  std::mt19937 random_{kSeed};
};

}  // namespace

RefPtr<core::Calibration> SyntheticSurvey::Build() const { return SurveyBuilder(*this).Build(); }

std::string SyntheticSurvey::SrsDefinition() const {
  return frame == Frame::Ecef ? "EPSG:4978" : core::makeENUDefinition(latitude, longitude);
}

core::Pose SyntheticSurvey::FrameFromEnu() const {
  if (frame == Frame::Enu) return {};
  // The survey keeps its angles in degrees, while this call is given radians.
  return core::WGS84Ellipsoid().ENUToECEFFrame(latitude * kDegree, longitude * kDegree);
}

double SyntheticSurvey::TerrainHeight(double east, double north) {
  return kGroundHeight + kRelief * std::sin(east / 60) * std::cos(north / 45);
}

}  // namespace quiltmere::test
