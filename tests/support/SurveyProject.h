#pragma once

#include "master/project/AeroTriangulation.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::test {

/// Lists a survey in the project as a completed block: its camera, its posed photos with their
/// depths, its control points, tie points and view pairs. Nothing is saved.
RefPtr<master::AeroTriangulation> addSurveyBlock(master::Project& project,
                                                 core::Calibration& survey,
                                                 const std::wstring& name = L"Survey");

}  // namespace quiltmere::test
