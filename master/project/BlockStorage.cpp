#include <functional>

#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Backup.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kRootKey[] = "AeroTriangulation";
constexpr char kModifiedTimeKey[] = "LastModifiedTime";
constexpr wchar_t kLoadFailedText[] = L"Load AT File Failed";
constexpr wchar_t kWriteFailedText[] = L"Failed to write AT file";

ResultInfo failure(ResultInfo::Code code, const std::wstring& message) {
  logError(message);
  return {code, message};
}

/// Whether a child of `parent` can come to differ although nobody has edited the block: the origin
/// is worked out on demand, and an empty alias takes the name when it is first asked for.
bool isIncidental(const Tree& parent, std::string_view key, const Tree& child) {
  if (key == kModifiedTimeKey || key == "ENUOrigin") return true;
  if (key != "Alias") return false;
  const Tree* name = findChild(parent, "Name");
  return child.data().empty() || (name && name->data() == child.data());
}

void mixInto(std::uint64_t& hash, std::uint64_t value) {
  constexpr std::uint64_t kOddMultiplier = 0x9e3779b97f4a7c15;
  hash = (hash ^ value) * kOddMultiplier;
  hash ^= hash >> 32;
}

}  // namespace

std::uint64_t AeroTriangulation::Fingerprint(const Tree& document) {
  const std::hash<std::string> hashText;
  std::uint64_t hash = hashText(document.data());
  for (const auto& [key, child] : document) {
    if (isIncidental(document, key, child)) continue;
    mixInto(hash, hashText(key));
    mixInto(hash, Fingerprint(child));
  }
  return hash;
}

AeroTriangulation::DocumentStamps AeroTriangulation::StampsOf(const Tree& document) const {
  // One walk gives both figures: the document is as large as the block, and this runs on every
  // load and save. The fingerprint comes out as `Fingerprint` gives it.
  const std::hash<std::string> hashText;
  const Tree& root = *findChild(document, kRootKey);
  std::uint64_t rootPrint = hashText(root.data());
  std::uint64_t survey = revision_;
  for (const auto& [key, child] : root) {
    if (isIncidental(root, key, child)) continue;
    const std::uint64_t childPrint = Fingerprint(child);
    mixInto(rootPrint, hashText(key));
    mixInto(rootPrint, childPrint);
    if (key != Reconstruction::kElementName) mixInto(survey, childPrint);
  }
  std::uint64_t print = hashText(document.data());
  mixInto(print, hashText(kRootKey));
  mixInto(print, rootPrint);
  return {print, survey};
}

std::uint64_t AeroTriangulation::GetSurveyStamp() const {
  return StampsOf(Loaded().MakeDocument()).survey;
}

void AeroTriangulation::NoteStored(const DocumentStamps& stamps) {
  fingerprint_ = stamps.fingerprint;
  savedSurveyStamp_ = stamps.survey;
}

Tree AeroTriangulation::MakeDocument() const {
  Tree document;
  addTreeValue(document, kRootKey, *this);
  return document;
}

bool AeroTriangulation::HasChanged() const {
  return modified_ || Fingerprint(MakeDocument()) != fingerprint_;
}

void AeroTriangulation::FindDocument() {
  const Path file = GetATFilePath();
  if (file.empty()) return;
  if (isAbsent(file)) {
    if (isAbsent(backupOf(file))) return;
    logWarning("at file:", file, " is lost ,we use bak file");
    if (!copyOver(backupOf(file), file)) logError("copy bak file failed:", file);
  }
  state_ = State::Unloaded;
}

void AeroTriangulation::EnsureLoaded() const {
  // Loading changes nothing that a caller could have seen, and no block is ever made const.
  if (state_ == State::Unloaded) const_cast<AeroTriangulation*>(this)->Load();
}

bool AeroTriangulation::RequireContent() const {
  return Loaded().IsLoaded() || fail("AT content cannot be read:", name_);
}

ResultInfo AeroTriangulation::Load() {
  if (!needLoad_ || state_ != State::Unloaded) return {};
  // An edit made after a failed read would now vanish, and the next save report success.
  if (HasChanged()) return {ResultInfo::kLoadFailed, kLoadFailedText};
  const std::wstring name = name_;
  ResultInfo result = ReadDocument(GetATFilePath());
  if (!result.Succeeded()) return result;
  // The name decides where the block is written, so the document's own must not replace it.
  name_ = name;
  ownsDocument_ = true;
  NoteStored(StampsOf(MakeDocument()));
  // Both trees, the one read and the one made, were as large as the block.
  returnFreedMemory();
  return result;
}

ResultInfo AeroTriangulation::LoadFromFile(const Path& file) {
  ResultInfo result = ReadDocument(file);
  if (result.Succeeded()) NoteStored(StampsOf(MakeDocument()));
  return result;
}

ResultInfo AeroTriangulation::ReadDocument(const Path& file) {
  logDebug("begin load AT");
  if (!pathExists(file)) return {ResultInfo::kFileMissing, L" AT File Not Exists"};
  Tree document;
  const bool damaged = !loadPropertyTree(file, document, Storage::Enciphered, ownDocument());
  if (damaged && !loadPropertyTree(backupOf(file), document, Storage::Enciphered, ownDocument())) {
    return {ResultInfo::kLoadFailed, kLoadFailedText};
  }
  logDebug(" load from property");
  const Tree* root = findChild(document, kRootKey);
  if (!root) return {ResultInfo::kLoadFailed, L"Load AT File Failed, maybe disk is full"};

  state_ = State::Reading;
  readTree(*root, *this);
  CollectUnusedPhotos();
  if (project_) project_->ReservePhotoIds(*photoGroups_);
  documentDamaged_ = damaged;
  state_ = State::Loaded;
  logDebug(" load AT end");
  return {};
}

ResultInfo AeroTriangulation::Save() {
  if (!IsLoaded()) {
    return HasChanged() ? failure(ResultInfo::kLoadFailed, kLoadFailedText) : ResultInfo();
  }
  // The document must hold the tiles that go with its settings, so stale ones are divided first.
  const bool tileDataSaved = UpdateTileData();
  Tree document = MakeDocument();
  const DocumentStamps stamps = StampsOf(document);
  if (!modified_ && stamps.fingerprint != fingerprint_) {
    MarkModified();
    findChild(*findChild(document, kRootKey), kModifiedTimeKey)->data() =
        formatIsoTime(lastModifiedTime_);
  }

  const std::vector<Path> currentCaches = ExpireTilingCaches(stamps.survey);
  // The document and the tie points are both written before either takes its place, so that a
  // failure leaves the two as they were, and neither goes with the other of another save.
  std::optional<PartFile> documentPart;
  std::optional<PartFile> resultPart;
  if (modified_) {
    if (ResultInfo result = WriteDocument(document, documentPart); !result.Succeeded()) {
      return result;
    }
  }
  if (!SaveResultCalibration(resultPart))
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  if (ResultInfo result = CommitDocument(documentPart, resultPart); !result.Succeeded()) {
    return result;
  }
  for (const Path& folder : currentCaches) TilingCache::Validate(folder, GetATFilePath());
  if (!tileDataSaved) return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  NoteStored(stamps);
  modified_ = false;
  moved_ = false;
  return {};
}

ResultInfo AeroTriangulation::WriteDocument(const Tree& document, std::optional<PartFile>& part) {
  const Path file = GetATFilePath();
  if (file.empty() || !createDirectories(GetATDir())) {
    return failure(ResultInfo::kCreateFolderFailed, L"Create AT Dir Failed");
  }
  part.emplace(file);
  if (!savePropertyTree(part->GetTempPath(), document, Storage::Enciphered)) {
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  return {};
}

ResultInfo AeroTriangulation::CommitDocument(std::optional<PartFile>& document,
                                             std::optional<PartFile>& result) {
  const Path file = GetATFilePath();
  const bool backedUp = document && ownsDocument_ && !documentDamaged_ && pathExists(file);
  if (backedUp && !copyOver(file, backupOf(file))) return {ResultInfo::kWriteFailed};
  if (document && !ownsDocument_) {
    // A block of this name that was renamed since left it, and later could be restored from it.
    if (const auto error = removeFile(backupOf(file))) {
      return failure(ResultInfo::kWriteFailed, kWriteFailedText);
    }
  }
  if (document) {
    if (!document->Finish()) return failure(ResultInfo::kWriteFailed, kWriteFailedText);
    documentDamaged_ = false;
    ownsDocument_ = true;
  }
  if (!result) return {};
  if (!result->Finish()) {
    // The old tie points stay, so the document that goes with them comes back from its backup.
    if (document && !(backedUp && copyOver(backupOf(file), file))) {
      logError("the AT file no longer goes with its tie points:", file);
    }
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  tracksChanged_ = false;
  return {};
}

void AeroTriangulation::MarkMoved() {
  MarkModified();
  moved_ = true;
  ++revision_;
  for (const auto& reconstruction : reconstructions_) reconstruction->MarkMoved();
  documentDamaged_ = false;
  if (!matchPairs_ || !tracks_) return;
  // Even an empty result must replace one that an earlier block has left at the new place.
  if (!matchPairs_->empty() || !tracks_->empty() || pathExists(GetResultCalibrationPath())) {
    tracksChanged_ = true;
  }
}

}  // namespace quiltmere::master
