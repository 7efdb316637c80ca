#pragma once

#include <gmock/gmock.h>

#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "tests/mvs/FormatReaders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::mvs {

/// A production folder with an empty 3MX root, and the sample tree to write into it.
class WriterFixture : public testing::Test {
 protected:
  explicit WriterFixture(LodFormat format) : settings(test::SampleLodTree::Settings(format)) {
    settings.outputPath = folder / "Production";
    test::writeEmpty3mxRoot(rootIndex);
  }

  RefPtr<LodMeshWriter> MakeWriter() const {
    RefPtr<LodMeshWriter> writer = createLodMeshWriter(settings, LockType::FileLock);
    if (writer) {
      writer->SetOutputFolder(tileFolder);
      writer->SetTileName(L"Tile");
    }
    return writer;
  }

  /// Makes meshes and trees pass unchanged.
  void DropReferenceSystems() {
    settings.meshENUOrigin.reset();
    settings.treeSRS = settings.outputSRS = "";
    settings.origin.setZero();
  }

  /// Writes the mesh as a tree of one node, and gives that node's file; empty on failure.
  Path WriteAlone(const MVSMesh& mesh, const Textures& textures) {
    test::SampleLodTree alone(0);
    alone.Root().mesh = mesh;
    alone.textures = textures;
    writer = MakeWriter();
    return alone.Write(*writer, tileFolder) ? writer->WrittenFiles().back() : Path();
  }

  test::LodFileContent Read(const Path& file) const {
    const auto reader = settings.formatCode == LodFormat::OSGB      ? test::readOsgb
                        : settings.formatCode == LodFormat::ThreeMX ? test::read3mxb
                                                                    : test::readWithAssimp;
    return reader(file, settings.origin);
  }

  test::TempFolder folder;
  const Path rootIndex = folder / "Data/Production.3mxb";
  const Path tileFolder = folder / "Data/Tile";
  test::LogCapture log;
  test::SampleLodTree sample;
  LodMeshWriterSettings settings;
  RefPtr<LodMeshWriter> writer;
};

class FormatFixture : public testing::WithParamInterface<LodFormat>, public WriterFixture {
 protected:
  FormatFixture() : WriterFixture(GetParam()) {}
};

}  // namespace quiltmere::mvs
