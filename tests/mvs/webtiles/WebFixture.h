#pragma once

#include <gmock/gmock.h>

#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "tests/mvs/webtiles/WebReaders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::mvs {

/// One way of writing the web formats.
struct WebFormat {
  const char* name;
  LodFormat format;
  const char* outputSRS;
  /// Of glTF, where it may be chosen.
  int gltfVersion = 2;
};

inline void PrintTo(const WebFormat& format, std::ostream* out) { *out << format.name; }

inline const WebFormat kWebFormats[] = {{"Tiles", LodFormat::Cesium, "EPSG:4978"},
                                        {"TilesGltf1", LodFormat::Cesium, "EPSG:4978", 1},
                                        {"GlobalTiles", LodFormat::GlobalCesium, "EPSG:4978"},
                                        {"I3S", LodFormat::I3S, "EPSG:32632"},
                                        {"S3M", LodFormat::S3M, "EPSG:32632"},
                                        {"I3SWebMercator", LodFormat::I3S, "EPSG:3857"},
                                        {"I3SGeographic", LodFormat::I3S, "EPSG:4326"}};

/// A production folder with the empty root index of a format, and the sample tree to write into it.
class WebFixture : public testing::Test {
 protected:
  explicit WebFixture(const WebFormat& format);

  RefPtr<LodMeshWriter> MakeWriter() const;
  /// Writes the sample; false when a writer fails.
  bool WriteSample();
  /// The files from which all that was written can be reached.
  std::vector<Path> Roots() const;
  test::LodFileContent Read(const Path& file);
  void ExpectHoldsSample();

  /// Lays out the I3S layer of one tile, whose leaf the tile's writer then fills.
  void PublishI3SLayer();

  const WebFormat web;
  test::TempFolder folder;
  const Path tileFolder;
  const Path rootIndex;
  test::LogCapture log;
  test::SampleLodTree sample;
  LodMeshWriterSettings settings;
  RefPtr<LodMeshWriter> writer;

 private:
  std::optional<test::NodeReaders> readers_;
};

class WebFormatFixture : public testing::WithParamInterface<WebFormat>, public WebFixture {
 protected:
  WebFormatFixture() : WebFixture(GetParam()) {}
};

inline std::string webFormatName(const testing::TestParamInfo<WebFormat>& info) {
  return info.param.name;
}

}  // namespace quiltmere::mvs
