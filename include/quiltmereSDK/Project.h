#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
class AeroTriangulation;
class Project;
}  // namespace quiltmere::master

namespace quiltmereSDK {

class AeroTriangulation;
class PhotoGroups;
class PointClouds;

/// A project: its photos, point clouds and AT blocks, kept in one folder. From a successful Load or
/// Save until its last handle is released, nobody else can open it.
class QUILTMERE_API Project : public HandleOf<quiltmere::master::Project> {
 public:
  /// An empty project. Give it a name and a folder before saving, or load one into it.
  static Project* Create();

  /// Opens a ".prj" file, whose stem and folder become the project's name and folder. It waits
  /// three seconds for a project that is open elsewhere. After a failure the project is empty, and
  /// `message` gives the reason in the user's language.
  bool Load(const boost::filesystem::path& file, std::wstring& message);
  /// Writes the project's file, and every block that has changed. The file that the first save
  /// replaces is kept as ".bak". False when anything could not be written.
  bool Save();

  /// The stem of the project's file.
  const std::wstring& GetName() const;
  /// Sets it; the next Save writes a file of that name.
  void SetName(const std::wstring& name);
  /// Free text about the project.
  const std::wstring& GetDescription() const;
  /// Replaces that text.
  void SetDescription(const std::wstring& description);

  /// The folder of the project's file and of all that belongs to it; empty at first.
  const boost::filesystem::path& GetProjectDir() const;
  /// The next Save copies all that belongs to the project from the old folder, then writes the
  /// project and its blocks there; it leaves the old folder alone. It fails, with an ERROR line,
  /// when a block cannot be read or something cannot be copied, when the new folder holds another
  /// project, and while a job of the project is planned or running.
  void SetProjectDir(const boost::filesystem::path& folder);
  /// The folder of the queue that jobs are submitted to, which the engines must serve.
  const boost::filesystem::path& GetJobDir() const;
  /// Sets it. While it is empty, jobs go to the user's default queue.
  void SetJobDir(const boost::filesystem::path& folder);

  /// The project's photos, of which each new block takes copies.
  PhotoGroups* GetPhotoGroups() const;
  /// The project's point clouds, of which each new block takes copies.
  PointClouds* GetPointClouds();

  /// The names of the blocks, oldest first.
  std::vector<std::wstring> GetATNames();
  /// The block of that name, or null.
  AeroTriangulation* GetAT(const std::wstring& name);
  /// Adds a block. Null for a name that is in use, in any case, or cannot be a folder's.
  AeroTriangulation* CreateAT(const std::wstring& name);
  /// Adds a copy of the named block under a free name, with its result but without its job and
  /// reconstructions, and saves. Null when there is no such block or it cannot be copied.
  AeroTriangulation* CloneAT(const std::wstring& name);
  /// Removes the named block, cancels its planned and running jobs, and deletes its folders at
  /// once. False when there is none.
  bool RemoveAT(const std::wstring& name);

  /// Imports a block that was made elsewhere, and saves the project. The extension, in any case,
  /// tells the format:
  ///
  /// - ".xml": BlocksExchange XML. Its content joins the project's first block, which is made when
  ///   there is none.
  /// - ".at": a block package. It becomes a new block under its own name, which must be free, and
  ///   copies of its photo groups join the project's.
  ///
  /// False, with nothing added, for any other file and for one that cannot be read whole.
  bool ImportAT(const boost::filesystem::path& file);

 protected:
  /// Holds a new, empty project.
  Project();
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~Project() override = default;

 private:
  bool ImportBinaryAT(quiltmere::master::AeroTriangulation* block,
                      const boost::filesystem::path& file);
};

}  // namespace quiltmereSDK
