#include "core/camera/PointRefinement.h"

#include <algorithm>

#include <ceres/autodiff_cost_function.h>
#include <ceres/problem.h>
#include <ceres/solver.h>

#include "core/camera/LensMath.h"

namespace quiltmere::core {
namespace {

constexpr double kSolverTolerance = 1e-12;

/// The measured pixel less the projected one, for a view with a Brown model. The radial factor has
/// no limit here, so that the error is smooth everywhere.
class TriangulationReprojectionError {
 public:
  explicit TriangulationReprojectionError(const ReprojectionObservation& observation)
      : observation_(observation) {
    const std::vector<double> params = observation.intrinsic->GetParams();
    radial_ = {1, params[5], params[6], params[7]};
    t1_ = params[8];
    t2_ = params[9];
  }

  template <class Scalar>
  bool operator()(const Scalar* point, Scalar* residuals) const {
    using Vector = Eigen::Matrix<Scalar, 3, 1>;
    const Pose& pose = observation_.pose;
    const Vector inCamera = pose.rotation * (Eigen::Map<const Vector>(point) - pose.origin);
    const Scalar x = inCamera.x() / inCamera.z();
    const Scalar y = inCamera.y() / inCamera.z();
    const auto [xd, yd] =
        applyBrownTerms(x, y, evaluatePolynomial<Scalar>(radial_, x * x + y * y), t1_, t2_);

    const Eigen::Matrix3d& K = observation_.intrinsic->GetCalibrationMatrix();
    residuals[0] = observation_.observed.x() - (K(0, 0) * xd + K(0, 1) * yd + K(0, 2));
    residuals[1] = observation_.observed.y() - (K(1, 1) * yd + K(1, 2));
    return ceres::isfinite(residuals[0]) && ceres::isfinite(residuals[1]);
  }

 private:
  const ReprojectionObservation& observation_;
  std::array<double, 4> radial_;
  double t1_;
  double t2_;
};

}  // namespace

int RefineTriangulatedPoint(const std::vector<ReprojectionObservation>& observations,
                            Eigen::Vector3d& point, int maxIterations) {
  using Cost = ceres::AutoDiffCostFunction<TriangulationReprojectionError, 2, 3>;

  Eigen::Vector3d refined = point;
  ceres::Problem problem;
  for (const ReprojectionObservation& observation : observations) {
    if (observation.intrinsic->GetIntrinsicType() != IntrinsicType::BrownT2) continue;
    problem.AddResidualBlock(new Cost(new TriangulationReprojectionError(observation)), nullptr,
                             refined.data());
  }
  if (problem.NumResidualBlocks() == 0) return 0;
  // The solver would find this out too, but tell it on the standard error stream.
  double cost = 0;
  if (!problem.Evaluate({}, &cost, nullptr, nullptr, nullptr)) return -1;

  // One thread: starting others takes longer than solving for three unknowns.
  ceres::Solver::Options options;
  options.max_num_iterations = maxIterations;
  options.function_tolerance = kSolverTolerance;
  options.parameter_tolerance = kSolverTolerance;
  options.linear_solver_type = ceres::DENSE_QR;
  options.logging_type = ceres::SILENT;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  if (!summary.IsSolutionUsable()) return -1;

  point = refined;
  // Ceres counts the evaluation of the starting point as a step.
  return std::max(0, summary.num_successful_steps + summary.num_unsuccessful_steps - 1);
}

}  // namespace quiltmere::core
