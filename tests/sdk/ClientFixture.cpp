#include "tests/sdk/ClientFixture.h"

#include <cstdio>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace quiltmere::test {
namespace {

std::string run(const std::string& program, const std::string& command, const fs::path& argument) {
  return outputOf("'" QUILTMERE_PROGRAMS_DIR "/" + program + "' " + command + " '" +
                  argument.string() + "' 2>&1");
}

template <class T>
std::string bytesOf(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

std::wstring wide(const fs::path& path) { return convertUTF8toUTF16(path.string()); }

std::string makePackage(const std::string& systems, const std::string& document,
                        const std::string& result) {
  return bytesOf<std::int32_t>(0) + bytesOf<std::int32_t>(systems.size()) +
         bytesOf<std::int64_t>(document.size()) + bytesOf<std::int64_t>(result.size()) +
         bytesOf<std::int64_t>(0) + systems + document + result;
}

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

std::string ClientFixture::ShowInNewProcess() {
  project.reset();
  return run("sdk_client", "show", ProjectFile());
}

SmartPtr<AeroTriangulation> ClientFixture::MakeBlock() {
  Outsider("photos", input);
  hold(project->GetPhotoGroups())->AddPhotoByDir(input);
  return project->CreateAT(L"Block");
}

void ClientFixture::Reopen() {
  project = Project::Create();
  if (std::wstring reason; !project->Load(ProjectFile(), reason)) {
    throw std::runtime_error(convertUTF16toUTF8(reason));
  }
}

std::string ClientFixture::Package(const std::string& document) const {
  return makePackage(readBytes(input / "systems"), readBytes(input / document),
                     readBytes(input / "result"));
}

}  // namespace quiltmere::test
