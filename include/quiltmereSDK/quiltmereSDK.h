#pragma once

/// @file
/// The whole interface. Begin with quiltmereSDK::Project; quiltmereSDK::Handle tells how objects
/// are owned and how calls fail.

#include <quiltmereSDK/ATOptionTypes.h>
#include <quiltmereSDK/ATOptions.h>
#include <quiltmereSDK/AeroTriangulation.h>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/CalibrationPoint.h>
#include <quiltmereSDK/CameraType.h>
#include <quiltmereSDK/CesiumProductionOption.h>
#include <quiltmereSDK/ComputerInfo.h>
#include <quiltmereSDK/ControlPoint.h>
#include <quiltmereSDK/ControlPointCategory.h>
#include <quiltmereSDK/ControlPointsManager.h>
#include <quiltmereSDK/DomDsmProductionOption.h>
#include <quiltmereSDK/EngineInfo.h>
#include <quiltmereSDK/EngineManager.h>
#include <quiltmereSDK/Export.h>
#include <quiltmereSDK/ExportOption.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/ImageOrientation.h>
#include <quiltmereSDK/JobFeedback.h>
#include <quiltmereSDK/JobManager.h>
#include <quiltmereSDK/JobPriority.h>
#include <quiltmereSDK/JobStatus.h>
#include <quiltmereSDK/LasProductionOption.h>
#include <quiltmereSDK/LinearRing2D.h>
#include <quiltmereSDK/Log.h>
#include <quiltmereSDK/Measurement.h>
#include <quiltmereSDK/MultiPolyline3D.h>
#include <quiltmereSDK/POSReader.h>
#include <quiltmereSDK/Photo.h>
#include <quiltmereSDK/PhotoGroup.h>
#include <quiltmereSDK/PhotoGroups.h>
#include <quiltmereSDK/Point2D.h>
#include <quiltmereSDK/PointCloud.h>
#include <quiltmereSDK/PointCloudPoints.h>
#include <quiltmereSDK/PointCloudScan.h>
#include <quiltmereSDK/PointClouds.h>
#include <quiltmereSDK/Polygon2D.h>
#include <quiltmereSDK/Polyline3D.h>
#include <quiltmereSDK/PositioningType.h>
#include <quiltmereSDK/Production.h>
#include <quiltmereSDK/ProductionOption.h>
#include <quiltmereSDK/Project.h>
#include <quiltmereSDK/Reconstruction.h>
#include <quiltmereSDK/ReconstructionRestriction.h>
#include <quiltmereSDK/Rgb.h>
#include <quiltmereSDK/SRSTransformation.h>
#include <quiltmereSDK/SmartPtr.h>
#include <quiltmereSDK/SmartReferenced.h>
#include <quiltmereSDK/SpatialReference.h>
#include <quiltmereSDK/StringConversion.h>
#include <quiltmereSDK/TaskType.h>
#include <quiltmereSDK/Tile.h>
#include <quiltmereSDK/TileJobRunningInfo.h>
#include <quiltmereSDK/Trajectory.h>

/// All that the library exports.
namespace quiltmereSDK {}
