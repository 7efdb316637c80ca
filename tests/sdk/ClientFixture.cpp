/*
 * Sets up a project with its own folder and job queue, and starts the helper programs whose
 * combined output the tests read. Reopen and ShowInNewProcess drop the project in memory, so what
 * they give comes from disk. A test must first save what it wants to find again.
 */
#include "tests/sdk/ClientFixture.h"

#include <cstdio>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace quiltmere::test {
namespace {

std::string run(const std::string& program, const std::string& command, const fs::path& argument) {
  // Input comes from the null device, so a program that reads it meets its end at once instead of
  // waiting.
  return outputOf("'" + programPath(program) + "' " + command + " '" + argument.string() +
                  "' 2>&1 </dev/null");
}

}  // namespace

std::wstring wide(const fs::path& path) { return convertUTF8toUTF16(path.string()); }

std::string programPath(const std::string& name) { return QUILTMERE_PROGRAMS_DIR "/" + name; }

ClientFixture::ClientFixture() {
  project->SetName(L"Survey");
  project->SetProjectDir(projectDir);
  project->SetJobDir(queue);
}

ClientFixture::~ClientFixture() {
  if (HasFailure()) std::fputs(log.Text().c_str(), stdout);
}

std::string ClientFixture::Outsider(const std::string& command, const fs::path& argument) {
  return run("sdk_outsider", command, argument);
}

std::string ClientFixture::Client(const std::string& command, const fs::path& argument) {
  return run("sdk_client", command, argument);
}

std::string ClientFixture::ShowInNewProcess() {
  project.reset();
  return Client("show", ProjectFile());
}

SmartPtr<AeroTriangulation> ClientFixture::MakeBlock() {
  // The outsider must write the photos before the project can add them from the folder.
  Outsider("photos", input);
  hold(project->GetPhotoGroups())->AddPhotoByDir(input);
  return project->CreateAT(L"Block");
}

void ClientFixture::Reopen() {
  project = Project::Create();
  // Throws instead of asserting, because a fatal assertion here would end only this helper and the
  // test would go on.
  if (std::wstring reason; !project->Load(ProjectFile(), reason)) {
    throw std::runtime_error(convertUTF16toUTF8(reason));
  }
}

std::string ClientFixture::Package(const std::string& document) const {
  return makePackage(readBytes(input / "systems"), readBytes(input / document),
                     readBytes(input / "result"));
}

}  // namespace quiltmere::test
