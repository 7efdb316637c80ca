/*
 * Builds the table of file readers that the damage tests run. A row pairs a function that writes a
 * sound file into a folder with one that reads a file and returns false for a refusal. The writers
 * throw when they cannot produce their file, so a broken set-up is not mistaken for a refusal.
 * makeTable fills the rows and finally wraps each read function in survives, which turns an
 * escaped exception into a logic_error. damagedReaders builds the table once, and
 * findDamagedReader looks up a row by its name.
 */
#include "tests/faults/DamagedReaders.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <exiv2/exiv2.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/camera/Calibration.h"
#include "core/camera/TracksFile.h"
#include "core/camera/ViewFiles.h"
#include "core/pointcloud/PointCloudScan.h"
#include "core/pointcloud/PointCloudTree.h"
#include "core/scanformats/e57/E57PointReader.h"
#include "core/scanformats/las/LasReader.h"
#include "foundation/image/ExifReader.h"
#include "foundation/image/ImageFile.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/JobLog.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeText.h"
#include "job/FeedbackFile.h"
#include "job/Job.h"
#include "master/engine/CommandData.h"
#include "master/engine/EngineConnection.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/photo/POSReader.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/tiling/TilingData.h"
#include "mvs/lodmesh/JsonSceneIndex.h"
#include "mvs/lodmesh/threemx/ThreeMXFile.h"
#include "sdk/BlockPackage.h"
#include "sdk/ControlPointDocument.h"
#include "tests/faults/FaultSupport.h"
#include "tests/support/Samples.h"
#include "tests/support/ScanFiles.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

using master::AeroTriangulation;
using master::Project;

/// Whether anything was read before the reader gave up.
template <class Function>
bool survives(Function&& function) {
  try {
    // False passes through as an ordinary refusal. std::bad_alloc is a std::exception too, so an
    // oversized allocation that the reader does not catch is reported here as well.
    return function();
  } catch (const std::exception& error) {
    // A reader that lets an exception out has failed the caller, who expects false.
    throw std::logic_error(std::string("a reader threw: ") + error.what());
  }
}

/// A small survey block "Survey" with a divided reconstruction "R", saved in `folder`.
RefPtr<Project> saveSurveyProject(const Path& folder) {
  // Two strips of three photos give a block of six. The reconstruction is added to the block
  // before it gets its tiling, and UpdateTileData has to succeed before the save. Rows made with
  // surveyFile pick their files from what this leaves on disk.
  RefPtr<Project> project = newProject(folder);
  SyntheticSurvey survey;
  survey.photosPerStrip = 3;
  survey.strips = 2;
  survey.trackCount = 60;
  survey.controlPointCount = 3;
  survey.frame = SyntheticSurvey::Frame::Ecef;
  AeroTriangulation& block = *addSurveyBlock(*project, *survey.Build());
  auto* reconstruction = master::Reconstruction::Create(L"R", &block);
  block.AddReconstruction(reconstruction);
  master::Tiling tiling = reconstruction->GetTiling();
  tiling.mode = master::TilingMode::PlanarGrid;
  tiling.tileSize = 150;
  reconstruction->SetTiling(tiling);
  if (!reconstruction->UpdateTileData() || !project->Save().Succeeded())
    throw std::runtime_error("the survey project cannot be saved");
  return project;
}

// The path contains the block name "Survey", which exportBlock also uses to find the block, so the
// three have to change together.
constexpr char kBlockDocument[] = "Project/Intermediate/AeroTriangulation/Survey/Survey.bin";

Path blockDocumentIn(const Path& folder) { return folder / kBlockDocument; }

/// The project file of the survey project that holds `file`.
Path projectFileAbove(Path file) {
  while (!file.empty() && !boost::filesystem::exists(file / "site.prj")) file = file.parent_path();
  // The search starts at the file itself and climbs: from Survey.bin it takes five steps up to the
  // folder that holds site.prj. If no folder above has one, the path runs empty and the result is
  // the relative name "site.prj".
  return file / "site.prj";
}

/// The first file of that name below the folder.
Path findFile(const Path& folder, const std::string& name) {
  // The order of a directory walk is unspecified, so the name has to occur once below the folder
  // for the result to be definite.
  for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == name) return entry.path();
  }
  throw std::runtime_error("no file " + name);
}

/// Sets up the survey project and names one of its files.
std::function<Path(const Path&)> surveyFile(const std::string& name) {
  // The name is captured by copy because the function is kept in the table long after this call
  // has returned.
  return [name](const Path& folder) {
    saveSurveyProject(folder);
    return findFile(folder, name);
  };
}

// Goes beyond the project file: each block is loaded as well, and its reconstructions are asked
// for their tiles. A block that fails to load makes the whole project count as refused, whereas
// the tiles are requested just to run that code.
bool loadProject(const Path& file) {
  const RefPtr<Project> project = Project::Create();
  // With a timeout of zero a lock is not waited for, which matters when hundreds of copies are
  // read in turn.
  project->SetLockTimeout(Timeout::zero());
  std::wstring message;
  if (!project->Load(file, message).Succeeded()) return false;
  for (const auto& block : project->GetATs()) {
    if (!block->Load().Succeeded()) return false;
    for (const auto& reconstruction : block->GetReconstructions()) reconstruction->GetTiles();
  }
  return true;
}

Path writeFile(const Path& file, const std::string& bytes) {
  writeBytes(file, bytes);
  return file;
}

// value() throws if the content cannot be enciphered, so no unusable file is written.
Path writeEnciphered(const Path& file, const std::string& content) {
  return writeFile(file, encipher(content).value());
}

// Joins the memory of the values without the padding that a struct might have: two 32-bit and
// three 64-bit integers give 4 + 4 + 3 * 8 = 32 bytes. The bytes are in the machine's own order,
// and the values must be of trivially copyable types.
template <class... Values>
std::string bytesOf(const Values&... values) {
  return (std::string(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

// Container and documents.

const char kDocument[] =
    "<Root a=\"1\"><Name>区块 A</Name><Value>0.25</Value><List><Item>1</Item><Item>2</Item>"
    "</List><Empty/></Root>";

// Task "t" depends on "a" and "b", which are both defined, so the sound document gives
// BuildTaskGraph real edges to follow. The empty RunEndTime and the non-ASCII ID are part of the
// sound content and must load.
const char kJobDocument[] =
    "<Job><Version>2.0</Version><ID>AT_区块</ID><Description>AT</Description>"
    "<ProjectLocation><Path>/p</Path><SubPath>a/b</SubPath></ProjectLocation>"
    "<RunInfo><SubmitHost>h</SubmitHost><SubmitUser>u</SubmitUser>"
    "<SubmitTime>2020-12-25T10:55:25</SubmitTime><SubmitMachineID>m</SubmitMachineID>"
    "<RunHost>rh</RunHost><RunUser>ru</RunUser><RunStartTime>2020-12-25T11:00:00</RunStartTime>"
    "<RunEndTime/><RunMachineID>rm</RunMachineID><RunPort>7</RunPort></RunInfo>"
    "<Feedback><Percent>0.5</Percent><Status>2</Status><Message>busy</Message>"
    "<Property><A>1</A></Property><TaskFeedbacks><TaskFeedback><Key>t</Key>"
    "<Value><Percent>5</Percent><Status>11</Status></Value></TaskFeedback></TaskFeedbacks>"
    "<RunHost>rh</RunHost><LastUpdateTime>2020-12-25T11:00:01</LastUpdateTime></Feedback>"
    "<JobPriority>2</JobPriority><Tasks><Task><ID>t</ID><ParentID>p</ParentID><Name>n</Name>"
    "<Type>6</Type><ProjectLocation><Path>/p</Path><SubPath>a/b</SubPath></ProjectLocation>"
    "<Percent>5</Percent><WorkLoad>100</WorkLoad><Status>11</Status><Message>go</Message>"
    "<NumFailed>3</NumFailed><LogFileName>t.log</LogFileName><Dependencies>"
    "<Dependency>a</Dependency><Dependency>b</Dependency></Dependencies></Task>"
    "<Task><ID>a</ID><Name>m</Name><Type>6</Type><Status>1</Status></Task>"
    "<Task><ID>b</ID><Name>m</Name><Type>6</Type><Status>1</Status></Task></Tasks></Job>";

// Load alone decides the result. The graph, the classes and the refresh come after it so that
// damage which still parses, such as a dependency on a task that is gone, also meets the code that
// works on loaded tasks.
bool loadJob(const Path& file) {
  const RefPtr<job::Job> job = job::Job::Create();
  if (!job->Load(file, LockType::FileLock, /*warn=*/true)) return false;
  job->BuildTaskGraph();
  job->ClassifyTasks();
  job->Refresh();
  return true;
}

Path writeFeedback(const Path& folder) {
  job::JobFeedbackRecord record;
  record.status = job::Status(2);
  record.percent = 40;
  record.SetMessage(L"正在 running");
  // One task entry makes the map in the file non-empty, so that damage can also fall on the
  // feedback of a single task.
  record.taskFeedbacks["t"] = {40, job::Status(2)};
  record.runHost = L"host";
  Path file = folder / "job.fb";
  if (!job::writeFeedbackFile(file, record, LockType::FileLock))
    throw std::runtime_error("no feedback file");
  return file;
}

// Calibration and tiling files.

Path writeCalibration(const Path& folder) {
  SyntheticSurvey survey;
  survey.photosPerStrip = 3;
  survey.strips = 2;
  survey.trackCount = 40;
  survey.controlPointCount = 3;
  Path file = folder / "CR.bin";
  // writeBlockPackage passes a folder that does not exist yet, so it is created before the save.
  boost::filesystem::create_directories(folder);
  if (!survey.Build()->Save(toWide(file))) throw std::runtime_error("no calibration");
  return file;
}

bool loadCalibration(const Path& file) {
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  return calibration->Load(toWide(file));
}

// Loads the complete set of tiling files from the folder. A row damages one of them and leaves its
// neighbours sound, so three rows share this reader.
bool readTilingData(const Path& file) {
  return master::LoadData(master::TilingDataFiles(file.parent_path())).has_value();
}

// Scans, PLY and images.

bool readWholePly(const Path& file) {
  // The PLY reader is given a pointer to this stream and goes on reading from it, so the stream is
  // declared first and outlives it.
  std::ifstream stream(file.string(), std::ios::binary);
  PlyFile ply;
  if (!ply.OpenForReading(&stream)) return false;
  const std::vector<PlyElement> elements = ply.GetHeader().elements;
  std::vector<double> values;
  for (int e = 0; e < static_cast<int>(elements.size()); ++e) {
    int count = 0;
    if (!ply.SetupElementRead(e, &count)) return false;
    // All properties of an element are set up before its first item is read. ReadProperty then
    // follows the same order, since the values of an item lie one after another in the file.
    for (const PlyProperty& property : elements[e].properties) ply.SetupProperty(property);
    // An element without properties takes no bytes, so a header could claim 2,147,483,647 of them
    // at no cost. The second condition skips such an element instead of counting through it.
    for (int item = 0; item < count && !elements[e].properties.empty(); ++item) {
      for (const PlyProperty& property : elements[e].properties) {
        if (!ply.ReadProperty(property, values)) return false;
      }
    }
  }
  return true;
}

// The small file mixes float, double and uchar properties, a comment, an exponent and a list. In
// the face line "3 0 1 2" the 3 is the length of the list and the other three numbers are its
// indices.
const char kAsciiPly[] =
    "ply\nformat ascii 1.0\ncomment made by hand\nelement vertex 4\nproperty float x\n"
    "property float y\nproperty double z\nproperty uchar red\nelement face 2\n"
    "property list uchar int vertex_indices\nend_header\n"
    "0 0 0 255\n1 0 0 128\n1 1 0.5 0\n0 1 -1e3 7\n3 0 1 2\n3 0 2 3\n";

std::vector<core::TrackPoint> someTracks() {
  std::vector<core::TrackPoint> tracks(3);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].position = Eigen::Vector3d(double(i), 2.5, -1);
    // Track i is seen in 0 and i + 1, so the last of the three tracks refers to 3.
    tracks[i].observations = {0, std::int32_t(i) + 1};
    tracks[i].normal = Eigen::Vector3f(0, 0, 1);
    tracks[i].precision = 0.25F;
  }
  return tracks;
}

Path writeTracksPlyFile(const Path& folder) {
  std::ostringstream out;
  if (!core::writeTracksPly(someTracks(), out)) throw std::runtime_error("no PLY");
  return writeFile(folder / "tracks.ply", out.str());
}

bool readTracksPlyFile(const Path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  std::vector<core::TrackPoint> tracks;
  return core::readTracksPly(tracks, in);
}

Path writeScanFile(const Path& folder) {
  const RefPtr<core::PointCloudScan> scan = core::PointCloudScan::Create();
  scan->GetPoints() = {
      {{1, 2, 3}, {4, 5, 6}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 2, 3}, {4, 5, 6}}, {7, 8}};
  // The count has to agree with the arrays above, which hold two entries each. The file is then
  // named after the scan's GUID, and loadScanFile relies on that.
  scan->SetNumPoints(2);
  if (!scan->SavePoints(folder)) throw std::runtime_error("no scan file");
  return folder / toPath(scan->GetGUID() + L".pc");
}

bool loadScanFile(const Path& file) {
  // A scan whose GUID names the file.
  Tree node;
  node.put("GUID", file.stem().string());
  // The count and the attributes come from this node and not from the file, so they have to match
  // what writeScanFile saves. A damaged file is thus measured against fixed expectations.
  node.put("NumberPoints", 2);
  node.put("Attributes", core::PointCloudScan::kHasColors | core::PointCloudScan::kHasIntensities);
  const RefPtr<core::PointCloudScan> scan = core::PointCloudScan::Create();
  core::readPointCloudScan(node, *scan);
  return scan->LoadPoints(file.parent_path());
}

Path writeImage(const Path& file) {
  // 24 * 16 pixels of 3 channels are 1152 bytes. The values i * 7 wrap at 256, so pixel byte 37 is
  // 259 - 256 = 3, which gives the encoders a varied pattern and not a flat area.
  std::vector<std::uint8_t> pixels(24 * 16 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7);
  if (!saveImage(file, pixels.data(), 24, 16, 3, 90)) throw std::runtime_error("no image");
  return file;
}

bool loadImageFile(const Path& file) {
  ImageHeader header;
  // The header result is kept until the full image has been tried, so both readers meet each
  // damaged copy. Both have to succeed for the file to count as read.
  const bool hasHeader = readImageHeader(file, &header);
  return loadImage(file).has_value() && hasHeader;
}

/// A photo with every field that the EXIF reader reads, in the metadata of its format.
Path writePhoto(const Path& file) {
  // Exiv2 edits the metadata of an existing file, so the image is written first.
  writeImage(file);
  // Exiv2 rejects XMP keys with an unknown prefix, so both prefixes are registered before the keys
  // below are used.
  Exiv2::XmpProperties::registerNs("http://www.dji.com/drone-dji/1.0/", "drone-dji");
  Exiv2::XmpProperties::registerNs("http://example.com/camera/", "Camera");
  const auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  exif["Exif.Image.Make"] = "DJI";
  exif["Exif.Image.Model"] = "FC6310";
  exif["Exif.Image.ImageDescription"] = "Yaw:10.5 Pitch:-90 Roll:0";
  exif["Exif.Image.Orientation"] = std::uint16_t(6);
  // Rationals are a numerator and a denominator: 88/10 is a focal length of 8.8 mm.
  exif["Exif.Photo.FocalLength"] = Exiv2::URational(88, 10);
  exif["Exif.Photo.FocalLengthIn35mmFilm"] = std::uint16_t(24);
  exif["Exif.Photo.PixelXDimension"] = std::uint32_t(24);
  exif["Exif.Photo.PixelYDimension"] = std::uint32_t(16);
  // Unit 3 is the centimetre, so 3000 pixels per unit make a pixel of 10 mm / 3000, about 0.0033
  // mm.
  exif["Exif.Image.FocalPlaneXResolution"] = Exiv2::URational(3000, 1);
  exif["Exif.Image.FocalPlaneYResolution"] = Exiv2::URational(3000, 1);
  exif["Exif.Image.FocalPlaneResolutionUnit"] = std::uint16_t(3);
  // Degrees, minutes and seconds as three fractions: 45 + 30/60 + 12.34/3600 is about 45.50343
  // degrees north.
  exif["Exif.GPSInfo.GPSLatitude"] = "45/1 30/1 1234/100";
  exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
  exif["Exif.GPSInfo.GPSLongitude"] = "7/1 40/1 0/1";
  exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
  // 3005/10 is 300.5 m, and the reference 0 means above sea level.
  exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(3005, 10);
  exif["Exif.GPSInfo.GPSAltitudeRef"] = std::uint8_t(0);
  Exiv2::XmpData& xmp = image->xmpData();
  xmp["Xmp.drone-dji.GimbalYawDegree"] = "+4.00";
  xmp["Xmp.drone-dji.GimbalPitchDegree"] = "-90.00";
  xmp["Xmp.drone-dji.GimbalRollDegree"] = "+0.00";
  xmp["Xmp.drone-dji.CalibratedOpticalCenterX"] = "12.1";
  xmp["Xmp.drone-dji.CalibratedOpticalCenterY"] = "7.9";
  xmp["Xmp.drone-dji.DewarpData"] =
      "2018-06-08;3678.87,3671.24,10.68,27.59,-0.27,0.11,0.0,-0.0,-0.03";
  xmp["Xmp.exif.PixelXDimension"] = "24";
  xmp["Xmp.exif.PixelYDimension"] = "16";
  xmp["Xmp.Camera.Yaw"] = "1";
  xmp["Xmp.Camera.Pitch"] = "2";
  xmp["Xmp.Camera.Roll"] = "3";
  // The assignments above change the metadata in memory, and this call puts them into the file.
  image->writeMetadata();
  return file;
}

// The getters are called so that each parses its part of the metadata, and their values are
// dropped. The result depends on the file opening and on both coordinates.
bool readPhotoMetadata(const Path& file) {
  ExifReader exif;
  if (!exif.Open(file)) return false;
  exif.GetMake();
  exif.GetModel();
  exif.GetFocalLength();
  exif.GetFocalLengthIn35mmFilm();
  exif.GetImageWidth();
  exif.GetImageHeight();
  exif.GetOrientation();
  exif.GetPixelSizeX();
  exif.GetPixelSizeY();
  exif.GetAltitude();
  exif.GetYawPitchRoll();
  exif.GetDewarpData();
  return exif.GetLatitude() && exif.GetLongitude();
}

// Laser scans.

bool readLas(const Path& file) {
  // Reads in batches of at most 1024 bytes or one record, so longer files pass through the
  // batching code several times. An empty batch is the regular end and counts as success; a false
  // from ReadRecords is a refusal.
  const auto reader = core::LasReader::Open(file, 1024);
  if (!reader) return false;
  std::string records;
  while (reader->ReadRecords(records)) {
    if (records.empty()) return true;
    const std::size_t recordBytes = reader->GetHeader().recordLength;
    // Decode is given no length, so the condition keeps a record that would run past the end of
    // the batch from being decoded.
    for (std::size_t at = 0; at + recordBytes <= records.size(); at += recordBytes)
      reader->Decode(records.data() + at);
  }
  return false;
}

Path copyLazFixture(const Path& folder, const std::string& name) {
  return writeFile(folder / name,
                   readBytes(sourceFolder() / "tests/core/scanformats/fixtures" / name));
}

bool readE57(const Path& file) {
  const auto e57 = core::E57File::Open(file);
  if (!e57) return false;
  for (std::size_t index = 0; index < e57->GetScanCount().value_or(0); ++index) {
    const auto header = e57->ReadScanHeader(index);
    const auto reader = header ? core::E57PointReader::Open(*e57, *header) : nullptr;
    if (!reader) return false;
    // Selecting all fields makes the reader unpack every column it can, though the values are not
    // looked at.
    for (const core::E57Field& field : header->fields) reader->Select(field.name);
    // Declared outside the loop because its last value tells the two endings apart: 0 for a scan
    // read to its end, nullopt for one that failed.
    std::optional<std::size_t> count;
    while ((count = reader->Read()) && *count > 0) {
    }
    // A scan that ends before its count of points is refused.
    if (!count) return false;
  }
  return true;
}

// The same scan is stored twice, so damage can also fall behind a first sound scan. An intensity
// up to 4095 needs 12 bits, and four of them take 6 bytes. The test that raises the claimed number
// of points searches the content for recordCount='4', so the columns must keep four values.
Path writeE57(const Path& folder) {
  std::vector<E57Column> columns = {{"cartesianX", {1, 2, 3, 4}},
                                    {"cartesianY", {0.5, 0.25, 0, -1}},
                                    {"cartesianZ", {9, 8, 7, 6}},
                                    {"intensity",
                                     {1, 2000, 3, 4},
                                     "type='Integer' minimum='0' "
                                     "maximum='4095'",
                                     12},
                                    {"colorRed",
                                     {1, 2, 3, 255},
                                     "type='Integer' minimum='0' "
                                     "maximum='255'",
                                     8}};
  E57TestScan scan{columns, e57Structure("pose", {}) + "<name type='String'>scan</name>"};
  return writeFile(folder / "scan.e57", makeE57({scan, scan}));
}

// Blocks from other programs.

Path exportBlock(const Path& folder) {
  const RefPtr<Project> project = saveSurveyProject(folder / "source");
  Path file = folder / "block.xml";
  master::ATExportOptions options;
  // Tie points and pose metadata are switched on so that the exported document also contains these
  // parts for the import to read.
  options.ExportTiePoints = true;
  options.ExportPoseMetadata = true;
  const RefPtr<master::ImportExportProjectCC> exchange = master::ImportExportProjectCC::Create();
  if (!exchange->ExportAT(file, project->GetAT(L"Survey"), options))
    throw std::runtime_error("no BlocksExchange file");
  return file;
}

bool importBlock(const Path& file) {
  // The block is imported into a project of its own beside the file, apart from the "source"
  // project that it was exported from.
  const RefPtr<Project> project = newProject(file.parent_path() / "target");
  const RefPtr<master::ImportExportProjectCC> exchange = master::ImportExportProjectCC::Create();
  return exchange->ImportAT(file, project.get(), L"Imported");
}

Path writeBlockPackage(const Path& folder) {
  saveSurveyProject(folder / "source");
  const std::string systems =
      "<SpatialReferences><SpatialReference><ID>1</ID><Definition>EPSG:32632</Definition>"
      "</SpatialReference></SpatialReferences>";
  const std::string document = readBytes(blockDocumentIn(folder / "source"));
  const std::string result = readBytes(writeCalibration(folder / "result"));
  // The package starts with 32 bytes that include the sizes of its parts. The reference systems,
  // the block document and the calibration follow without separators in the order of these sizes,
  // so the order of the additions below must match.
  std::string package =
      bytesOf(std::int32_t{0}, std::int32_t(systems.size()), std::int64_t(document.size()),
              std::int64_t(result.size()), std::int64_t{0});
  package += systems + document + result;
  // The parts are in memory by now. With both folders gone, the unpacking finds its data in the
  // package alone.
  boost::filesystem::remove_all(folder / "source");
  boost::filesystem::remove_all(folder / "result");
  return writeFile(folder / "block.at", package);
}

bool unpackPackage(const Path& file) {
  const RefPtr<Project> project = newProject(file.parent_path() / "target");
  const RefPtr<AeroTriangulation> block = AeroTriangulation::Create(L"", project.get());
  // The block is unpacked on its own and adopted by the project after that succeeded, so a refused
  // package does not add a block.
  if (!unpackBlock(file, *block)) return false;
  adoptBlock(*project, *block);
  return true;
}

// Besides a valid reference system the sound document holds one with a definition that cannot be
// understood, a name with spaces around it and a measurement with its own photo ID and image path.
// The document must be read in spite of them.
const char kControlPoints[] =
    "<ControlPointsData><SpatialReferenceSystems>"
    "<A><ID>4</ID><Name>UTM</Name><Definition>EPSG:32632</Definition></A>"
    "<B><ID>5</ID><Name>bad</Name><Definition>nonsense</Definition></B>"
    "</SpatialReferenceSystems><ControlPoints>"
    "<P><ID>7</ID><SRSID>4</SRSID><Name> 点 </Name><Category>Vertical</Category>"
    "<Vertical_Accuracy>0.5</Vertical_Accuracy><Position><x>1</x><y>2</y><z>3</z></Position>"
    "<Measurement><PhotoID>99</PhotoID><ImagePath>a.jpg</ImagePath><x>1</x><y>0</y></Measurement>"
    "</P><P><ID>8</ID><SRSID>4</SRSID><Name>Q</Name><Category>Full</Category>"
    "<Position><x>4</x><y>5</y><z>6</z></Position></P></ControlPoints></ControlPointsData>";

bool readControlPoints(const Path& file) {
  std::vector<RefPtr<master::ControlPoint>> points;
  return readControlPointDocument(file, nullptr, points);
}

// The three data lines use a comma, a semicolon and a tab as separators, and the last line ends
// without a carriage return.
const char kPos[] =
    "# name, lat, lon, height, yaw, pitch, roll\r\n"
    "IMG_0001.jpg,45.0001,7.0001,400.5,10,0.5,-0.5\r\n"
    "IMG_0002.jpg;45.0002;7.0002;401;11;0;0\r\n"
    "IMG_0003.jpg\t45.0003\t7.0003\t402\t12\t0\t0\n";

bool readPos(const Path& file) {
  const RefPtr<master::POSReader> reader = master::POSReader::Create(toWide(file));
  if (!reader) return false;
  // The first line holds the column names and is skipped.
  reader->SetIgnoreLines(1);
  std::vector<std::string> fields;
  std::size_t lines = 0;
  while (reader->GetData(fields)) ++lines;
  // One line of data is enough for success; the sound text has three. Damage that spoils single
  // lines can therefore still count as read.
  return lines > 0;
}

// Scene indexes and engine replies.

Tree indexEntry(mvs::JsonSceneIndex::Kind kind, const std::string& tile) {
  Tree entry;
  entry.put("geometricError", "12.5");
  // An S3M entry names its tile file directly. The other kind has a bounding volume and keeps the
  // file name one level lower, in the content of a child.
  if (kind == mvs::JsonSceneIndex::Kind::S3M) {
    entry.put("url", "Data/" + tile + "/" + tile + ".s3mb");
    return entry;
  }
  entry.put("boundingVolume.sphere", "0");
  Tree child;
  child.put("content.url", "Data/" + tile + "/" + tile + ".json");
  // The child goes in under an empty name, which is how a property tree holds an element of a JSON
  // array.
  addTreeValue(addChild(entry, "children"), "", child);
  return entry;
}

std::string sceneIndex(mvs::JsonSceneIndex::Kind kind) {
  Tree head;
  head.put("asset.version", "1.0");
  head.put("root.geometricError", "100");
  mvs::JsonSceneIndex index(kind, head);
  for (const char* tile : {"Tile_+000_+000", "Tile_+001_+000"})
    index.Enter(toWide(tile), indexEntry(kind, tile));
  return index.Format().value();
}

bool readSceneIndex(mvs::JsonSceneIndex::Kind kind, const Path& file) {
  auto index = mvs::JsonSceneIndex::Parse(kind, readBytes(file));
  if (!index) return false;
  // Changes the parsed index as a real update would. One of the two names adopted afterwards comes
  // from the file, the other from this call, so entries of both origins are copied and then
  // formatted.
  index->Enter(L"Tile_+002_+000", indexEntry(kind, "Tile_+002_+000"));
  mvs::JsonSceneIndex fresh(kind, Tree());
  fresh.AdoptEntries(*index, {L"Tile_+000_+000", L"Tile_+002_+000"});
  return index->Format().has_value() && fresh.HasEntries();
}

Path writeThreeMXRoot(const Path& folder) {
  auto root = mvs::withTileEntry(mvs::emptyRootFile(), "Tile_+000_+000", {{0, 0, 0}, {1, 1, 1}});
  // The second entry is added to the result of the first, so the file ends up with both tiles.
  // value() throws if either step fails.
  root = mvs::withTileEntry(root.value(), "Tile_+001_+000", {{1, 0, 0}, {2, 1, 1}});
  return writeFile(folder / "Production.3mxb", root.value());
}

bool readThreeMXRoot(const Path& file) {
  const std::string root = readBytes(file);
  // Both functions parse the same unchanged bytes, and both run before their results are combined.
  // A copy that the first refuses therefore still reaches the second.
  const auto entered = mvs::withTileEntry(root, "Tile_+002_+000", {{2, 0, 0}, {3, 1, 1}});
  const auto kept = mvs::withOnlyEntriesOf(root, {L"Tile_+000_+000"});
  return entered && kept;
}

// The memory size 17179869184 is 16 * 2^30 and does not fit 32 bits, the cache size is negative
// and the host name is not ASCII, so the sound reply already covers these cases.
const char kComputerInfoReply[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CommandData><Version>2</Version>"
    "<TotalMemory>17179869184</TotalMemory><UsedMemory>1024</UsedMemory><CpuUsage>12.5</CpuUsage>"
    "<GpuUsage>3</GpuUsage><HostName>引擎</HostName><MachineID>m</MachineID>"
    "<Capabilities><Capability>6</Capability><Capability>1</Capability></Capabilities>"
    "<CacheDiskDir>/c</CacheDiskDir><CacheDiskDirSize>-1</CacheDiskDirSize>"
    "<JobDir>/j</JobDir><LockType>FolderLock</LockType><CommandMask>255</CommandMask>"
    "<EngineStatus>2</EngineStatus><EngineTypeMask>1</EngineTypeMask>"
    "<ProjectName>p</ProjectName></CommandData>\n";

bool readEngineReplies(const Path& file) {
  const std::string payload = readBytes(file);
  quiltmereSDK::ComputerInfo info;
  master::JobDirData jobDir;
  master::EngineStatusData status;
  master::CacheDiskData cache;
  // The payload answers this one request, so this result alone decides. The three readers below
  // get the same bytes and just have to cope with them.
  const bool read = master::ReadComputerInfoReply(payload, info);
  master::ReadJobDirReply(payload, jobDir);
  master::ReadEngineStatusReply(payload, status);
  master::ReadCacheDiskReply(payload, cache);
  return read;
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  // Reserving the full length avoids repeated growth: 200,000 times "<a>" is 600,000 bytes in one
  // allocation.
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

/// Small documents that once took minutes or gigabytes to import.
std::vector<std::string> hostileBlocks() {
  // The width is inserted as text, so a case can be absurdly large or negative. 2,000,000,000 by
  // 4000 would be 8 * 10^12 pixels.
  const auto withGroupOf = [](const char* width) {
    return concat("<BlocksExchange><Block><Photogroups><Photogroup><ImageDimensions><Width>", width,
                  "</Width><Height>4000</Height></ImageDimensions><Photo><Id>0</Id><ImagePath>a.jpg"
                  "</ImagePath></Photo></Photogroup></Photogroups></Block></BlocksExchange>");
  };
  // The first document is about 66 kB long, yet its 990 references to an entity of 63,000
  // characters expand to 62,370,000. The second nests 200,000 elements, which a parser that
  // recurses for each level could not hold on its stack.
  return {"<!DOCTYPE BlocksExchange [<!ENTITY e '" + std::string(63000, 'x') +
              "'>]><BlocksExchange><Block><Name>" + repeated("&e;", 990) +
              "</Name></Block></BlocksExchange>",
          "<BlocksExchange><Block>" + repeated("<a>", 200000) + repeated("</a>", 200000) +
              "</Block></BlocksExchange>",
          withGroupOf("2000000000"), withGroupOf("-100")};
}

/// Hands these bytes once to whoever connects to the port on loopback, then hangs up.
class OneReplyServer {
 public:
  explicit OneReplyServer(std::string reply) : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    // The port is left at 0, so the system picks a free one and getsockname reads it back. The
    // socket already listens when the constructor returns, so a client can connect before the
    // thread reaches accept.
    if (bind(listener_, generic, length) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, generic, &length) != 0) {
      throw std::runtime_error("no loopback port");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, reply = std::move(reply)] {
      const int peer = accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      char request[64];
      // Waits for the client's request before answering; what it says does not matter. If the
      // client hangs up first, the reply is still attempted.
      [[maybe_unused]] const auto got = recv(peer, request, sizeof(request), 0);
      for (std::size_t sent = 0; sent < reply.size();) {
        // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has
        // gone away into an error result, where SIGPIPE would end the whole program.
        const auto count = send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) break;
        sent += count;
      }
      // Closing ends the stream, so a client that waits for more than a shortened reply contains
      // sees its end and does not wait on.
      close(peer);
    });
  }
  ~OneReplyServer() {
    // If nobody has connected, the shutdown wakes the thread from accept on Linux, and the join
    // can finish. The descriptor is closed after the join, so its number cannot be reused while
    // the thread still holds it.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  int listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

bool readFramedReply(const Path& file) {
  // Declared before the connection and so destroyed after it: the client side is gone by the time
  // the destructor joins the server thread.
  const OneReplyServer engine(readBytes(file));
  master::EngineConnection connection;
  if (connection.Open("127.0.0.1", engine.Port()) != master::EngineConnection::Outcome::Connected ||
      !connection.Send(master::BuildRequest(1, master::EngineCommandType::ComputerInfo, ""))) {
    // A failure to connect or send says nothing about the reply, so it is thrown and not returned
    // as a refusal.
    throw std::runtime_error("no connection on loopback");
  }
  const auto reply = connection.ReceiveReply();
  quiltmereSDK::ComputerInfo info;
  // The reply has to arrive whole, be marked as handled and contain readable computer information;
  // anything less is a refusal.
  return reply && reply->handled && master::ReadComputerInfoReply(reply->payload, info);
}

// Writer and reader capture the same form, so they cannot disagree about the format. The wrapping
// is given separately and has to fit that form.
DamagedReader tracksRow(const char* name, core::TracksFileForm form, Wrapping wrapping) {
  return {name,
          [form](const Path& folder) {
            Path file = folder / "tracks.bin";
            if (!core::writeTracks(someTracks(), file, form)) throw std::runtime_error("no tracks");
            return file;
          },
          [form](const Path& file) {
            std::vector<core::TrackPoint> tracks;
            return core::readTracks(tracks, file, form);
          },
          wrapping};
}

std::vector<DamagedReader> makeTable() {
  using Kind = mvs::JsonSceneIndex::Kind;
  // Rows are filled by position: name, writer, reader, wrapping, then the function that seals
  // changed content, with the found cases last. Omitted fields at the end take their defaults. For
  // a wrapping other than Bare the damage test runs twice, on the content inside and on the stored
  // bytes.
  std::vector<DamagedReader> table = {
      {"container", [](const Path& folder) { return writeEnciphered(folder / "a.xml", kDocument); },
       [](const Path& file) {
         Tree tree;
         return loadPropertyTree(file, tree, Storage::Enciphered);
       },
       Wrapping::Enciphered},
      {"project",
       [](const Path& folder) {
         saveSurveyProject(folder);
         return folder / "site.prj";
       },
       loadProject, Wrapping::Enciphered},
      {"block",
       [](const Path& folder) {
         // The damaged file is the block's own document, but it is read by loading the project
         // above it, because a block is loaded through its project.
         saveSurveyProject(folder);
         return blockDocumentIn(folder);
       },
       [](const Path& file) { return loadProject(projectFileAbove(file)); }, Wrapping::Enciphered},
      {"job",
       [](const Path& folder) { return writeEnciphered(folder / "AT_区块.work", kJobDocument); },
       loadJob, Wrapping::Enciphered},
      {"job, compressed",
       [](const Path& folder) {
         // The document goes through a parsed tree here and is zipped before it is enciphered or
         // stored, while the "job" row writes its text directly. Both rows use the same reader.
         Path file = folder / "AT_区块.work";
         if (!job::Job::SaveZippedPropertyTree(file, parseXml(kJobDocument).value(),
                                               Storage::Enciphered))
           throw std::runtime_error("no job file");
         return file;
       },
       loadJob, Wrapping::ZippedJob},
      {"feedback", writeFeedback,
       [](const Path& file) {
         job::JobFeedbackRecord record;
         return job::readFeedbackFile(file, record, LockType::FileLock, {}) ==
                job::FeedbackRead::Read;
       },
       Wrapping::Enciphered},
      {"job log",
       [](const Path& folder) {
         // The lines mix both kinds of line ending and several ways to mark a level, or none. A
         // single parsed line is enough for the row to succeed.
         return writeEnciphered(folder / "t.log",
                                "[INFO]开始\r\n2020-Dec-25 debug\n[ERROR]x\nFatal error: bad\n");
       },
       [](const Path& file) { return !parseLogFile(file).empty(); }, Wrapping::Enciphered},
      {"calibration", writeCalibration, loadCalibration, Wrapping::Enciphered},
      {"calibration tracks in batches", writeCalibration,
       [](const Path& file) {
         // With a batch size of 7, the 40 tracks of the survey do not divide evenly: five full
         // batches and one of 5 if all are stored. The announced number and the batches are both
         // consumed, but the function's return value alone decides.
         std::size_t count = 0;
         return core::readCalibrationTracks(
             file, 7, [&](std::size_t stored) { count = stored; },
             [&](std::vector<core::CalibrationPoint>& batch) { count -= batch.size(); });
       },
       Wrapping::Enciphered},
      {"camera views", surveyFile("camera.bin"),
       [](const Path& file) {
         core::CameraViews views;
         return core::readCameraViews(views, file);
       },
       Wrapping::Enciphered},
      {"view graph", surveyFile("matchpairs.bin"),
       [](const Path& file) {
         core::GraphCameras graph;
         return core::readGraphCameras(graph, file);
       },
       Wrapping::Enciphered},
      tracksRow("tracks", core::TracksFileForm::Enciphered, Wrapping::Enciphered),
      tracksRow("tracks, compressed", core::TracksFileForm::Compressed, Wrapping::CompressedTracks),
      {"tiling data, cameraViews.bin", surveyFile("cameraViews.bin"), readTilingData,
       Wrapping::Enciphered},
      {"tiling data, tracks.bin", surveyFile("tracks.bin"), readTilingData, Wrapping::Enciphered},
      {"tiling data, pairs.bin", surveyFile("pairs.bin"), readTilingData, Wrapping::Enciphered},
      {"scan file", writeScanFile, loadScanFile},
      {"PLY, ASCII", [](const Path& folder) { return writeFile(folder / "a.ply", kAsciiPly); },
       readWholePly},
      {"PLY, binary", writeTracksPlyFile, readWholePly},
      {"PLY tracks",
       writeTracksPlyFile,
       readTracksPlyFile,
       Wrapping::Bare,
       {},
       0,
       {"ply\nformat ascii 1.0\nelement face 2147483647\nelement vertex 1\nproperty float x\n"
        "property float y\nproperty float z\nend_header\n1 2 3\n"}},
      {"LAS",
       [](const Path& folder) {
         // Twenty records of format 3 at 34 bytes are 680 bytes, so the sound file fits in one
         // batch of readLas.
         std::vector<LasRecord> records(20);
         for (std::size_t i = 0; i < records.size(); ++i)
           records[i] = {{double(i), 2.0 * i, -3.0 * i}, 0.5 * i, std::uint16_t(i), {1, 2, 3}};
         return writeFile(folder / "a.las", makeLas(3, records));
       },
       readLas},
      {"E57", writeE57, readE57, Wrapping::Bare, sealE57},
      {"BlocksExchange", exportBlock, importBlock, Wrapping::Bare, {}, 0, hostileBlocks()},
      {"block package", writeBlockPackage, unpackPackage},
      {"control points",
       [](const Path& folder) { return writeFile(folder / "points.xml", kControlPoints); },
       readControlPoints},
      {"POS", [](const Path& folder) { return writeFile(folder / "pos.txt", kPos); }, readPos},
      {"3D Tiles index",
       [](const Path& folder) {
         return writeFile(folder / "3dtiles.json", sceneIndex(Kind::Tileset));
       },
       [](const Path& file) { return readSceneIndex(Kind::Tileset, file); }},
      {"S3M index",
       [](const Path& folder) { return writeFile(folder / "a.scp", sceneIndex(Kind::S3M)); },
       [](const Path& file) { return readSceneIndex(Kind::S3M, file); }},
      {"3MX index", writeThreeMXRoot, readThreeMXRoot},
      {"engine reply",
       [](const Path& folder) { return writeFile(folder / "reply.xml", kComputerInfoReply); },
       readEngineReplies},
      {"engine reply, framed",
       [](const Path& folder) {
         // A reply is framed with the request builder, as the reader accepts that frame for both
         // directions.
         return writeFile(
             folder / "reply.bin",
             master::BuildRequest(1, master::EngineCommandType::ComputerInfo, kComputerInfoReply));
       },
       readFramedReply},
  };
  // The lambdas below keep the bare pointer, which stays valid because string literals last as
  // long as the program.
  for (const char* name :
       {"chunked-v1-format3.laz", "chunked-v2-format1.laz", "chunked-v2-format3-extra.laz",
        "chunked-v2-format5.laz", "pointwise-v1-format3-extra.laz"}) {
    table.push_back({concat("LAZ ", name),
                     [name](const Path& folder) { return copyLazFixture(folder, name); }, readLas});
  }
  for (const char* extension : {".jpg", ".png", ".tif"}) {
    table.push_back({concat("photo metadata, ", extension),
                     [extension](const Path& folder) {
                       return writePhoto(folder / concat("photo", extension));
                     },
                     readPhotoMetadata});
  }
  // One row per extension, since the extension alone tells the writer which format to produce. The
  // .qlt image is the one that is stored enciphered; the comparison needs a string_view because
  // two char pointers would be compared by address.
  for (const char* extension : {".png", ".jpg", ".tif", ".ppm", ".pgm", ".qlt"}) {
    table.push_back(
        {concat("image ", extension),
         [extension](const Path& folder) {
           return writeImage(folder / concat("image", extension));
         },
         loadImageFile,
         std::string_view(extension) == ".qlt" ? Wrapping::Enciphered : Wrapping::Bare});
  }
  // Runs after the last row has been added, so that none is missed. The old function is moved into
  // the lambda before the lambda takes its place; a lambda that merely referred to reader.read
  // would call itself without end.
  for (auto& reader : table) {
    reader.read = [read = std::move(reader.read)](const Path& file) {
      return survives([&] { return read(file); });
    };
  }
  return table;
}

}  // namespace

const std::vector<DamagedReader>& damagedReaders() {
  // Built on first use and kept until the program ends, so pointers to its rows stay valid.
  static const std::vector<DamagedReader> table = makeTable();
  return table;
}

// Gives null for an unknown name. The tests look up "E57", "job, compressed" and "tracks,
// compressed" and use the result at once, so these names must stay as they are.
const DamagedReader* findDamagedReader(std::string_view name) {
  for (const DamagedReader& reader : damagedReaders()) {
    if (reader.name == name) return &reader;
  }
  return nullptr;
}

}  // namespace quiltmere::test
