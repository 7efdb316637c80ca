#include <chrono>
#include <functional>
#include <optional>

#include <boost/date_time/posix_time/conversion.hpp>

#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeTime.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Backup.h"
#include "master/project/BlockDocument.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kRootKey[] = "AeroTriangulation";
constexpr char kModifiedTimeKey[] = "LastModifiedTime";
constexpr wchar_t kLoadFailedText[] = L"Load AT File Failed";
constexpr wchar_t kWriteFailedText[] = L"Failed to write AT file";
constexpr char kDamagedSuffix[] = ".damaged";

/// The local time at which a file was last written, or nothing.
std::string writtenAt(const Path& file) {
  const auto time = lastWriteTime(file);
  if (!time) return "an unknown time";
  return formatLocalTime(
      boost::posix_time::from_time_t(std::chrono::system_clock::to_time_t(*time)));
}

bool holdsBlock(const std::optional<StreamedBlockDocument>& document) {
  return document && findChild(document->rest, kRootKey);
}

ResultInfo failure(ResultInfo::Code code, const std::wstring& message) {
  logError(message);
  return {code, message};
}

std::uint64_t hashText(std::string_view text) { return std::hash<std::string_view>()(text); }

void mixInto(std::uint64_t& hash, std::uint64_t value) {
  constexpr std::uint64_t kOddMultiplier = 0x9e3779b97f4a7c15;
  hash = (hash ^ value) * kOddMultiplier;
  hash ^= hash >> 32;
}

/// Whether an element can come to differ although nobody has edited the block: the origin is
/// worked out on demand, and an empty alias takes the name when it is first asked for. `name` is
/// the text of the element's "Name" sibling, when it has one.
bool isIncidental(std::string_view key, std::string_view text, const std::string* name) {
  if (key == kModifiedTimeKey || key == "ENUOrigin") return true;
  return key == "Alias" && (text.empty() || (name && *name == text));
}

std::uint64_t fingerprintOf(const Tree& node) {
  std::uint64_t hash = hashText(node.data());
  for (const auto& [key, child] : node) {
    // Most elements have no alias, and looking for a name in each would cost more than the rest.
    const Tree* name = key == "Alias" ? findChild(node, "Name") : nullptr;
    if (isIncidental(key, child.data(), name ? &name->data() : nullptr)) continue;
    mixInto(hash, hashText(key));
    mixInto(hash, fingerprintOf(child));
  }
  return hash;
}

/// Digests a block's document as its elements come, leaving out what is incidental. The survey
/// stamp leaves out the reconstructions too, and starts from the changes that the document does not
/// show.
class DocumentDigest final : public ElementSink {
 public:
  explicit DocumentDigest(std::uint64_t revision) : survey_(revision) { frames_.emplace_back(); }

  void Open(std::string_view key) override { frames_.emplace_back().key = key; }

  void Close() override {
    if (frames_.size() < 2) return;
    const Frame closed = std::move(frames_.back());
    frames_.pop_back();
    Add(closed.key, "", closed.hash);
  }

  void Element(std::string_view key, const Tree& node) override {
    Add(key, node.data(), fingerprintOf(node));
  }

  void Text(std::string_view key, std::string_view text) override {
    Add(key, text, hashText(text));
  }

  std::uint64_t GetFingerprint() const { return frames_.front().hash; }
  std::uint64_t GetSurvey() const { return survey_; }

 private:
  struct Frame {
    std::string key;
    std::uint64_t hash = hashText("");
    std::optional<std::string> name;
  };
  static constexpr std::size_t kBlockDepth = 2;

  void Add(std::string_view key, std::string_view text, std::uint64_t print) {
    Frame& parent = frames_.back();
    if (key == "Name" && !parent.name) parent.name.emplace(text);
    if (isIncidental(key, text, parent.name ? &*parent.name : nullptr)) return;
    mixInto(parent.hash, hashText(key));
    mixInto(parent.hash, print);
    if (frames_.size() == kBlockDepth && key != Reconstruction::kElementName) {
      mixInto(survey_, print);
    }
  }

  std::vector<Frame> frames_;
  std::uint64_t survey_;
};

}  // namespace

void AeroTriangulation::EmitDocument(XmlSink& sink) const {
  sink.Open(kRootKey);
  emitBlock(sink, *this);
  sink.Close();
}

AeroTriangulation::DocumentStamps AeroTriangulation::Stamps() const {
  DocumentDigest digest(revision_);
  EmitDocument(digest);
  return {digest.GetFingerprint(), digest.GetSurvey()};
}

std::uint64_t AeroTriangulation::GetSurveyStamp() const { return Loaded().Stamps().survey; }

void AeroTriangulation::NoteStored(const DocumentStamps& stamps) {
  fingerprint_ = stamps.fingerprint;
  savedSurveyStamp_ = stamps.survey;
}

bool AeroTriangulation::HasChanged() const {
  return modified_ || Stamps().fingerprint != fingerprint_;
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
  if (result.code == ResultInfo::kFileMissing) {
    logError("the AT file and its backup are missing:", GetATFilePath());
  }
  if (!result.Succeeded()) return result;
  // The name decides where the block is written, so the document's own must not replace it.
  name_ = name;
  ownsDocument_ = true;
  NoteStored(Stamps());
  // The tree read was as large as the block.
  returnFreedMemory();
  return result;
}

ResultInfo AeroTriangulation::LoadFromFile(const Path& file) {
  ResultInfo result = ReadDocument(file);
  if (result.Succeeded()) NoteStored(Stamps());
  return result;
}

ResultInfo AeroTriangulation::ReadDocument(const Path& file) {
  logDebug("begin load AT");
  if (!pathExists(file)) return {ResultInfo::kFileMissing, L" AT File Not Exists"};
  // Read apart from the block, so that a document found damaged half way leaves nothing in it.
  std::optional<StreamedBlockDocument> document = streamBlockDocument(file, *this);
  // A document cut short may still be sound markup, with nothing of the block in it.
  const bool damaged = !holdsBlock(document);
  if (damaged) {
    const Path backup = backupOf(file);
    std::optional<StreamedBlockDocument> earlier = streamBlockDocument(backup, *this);
    if (holdsBlock(earlier)) {
      logWarning("the AT file cannot be read, so the AT is the one saved before, at ",
                 writtenAt(backup), ": ", backup);
      document = std::move(earlier);
    } else if (!document) {
      document = std::move(earlier);
    }
  }
  if (!document) return {ResultInfo::kLoadFailed, kLoadFailedText};
  logDebug(" load from property");
  const Tree* root = findChild(document->rest, kRootKey);
  if (!root) return {ResultInfo::kLoadFailed, L"Load AT File Failed, maybe disk is full"};

  state_ = State::Reading;
  readTree(*root, *this, std::move(document->records));
  CollectUnusedPhotos();
  if (project_) project_->ReservePhotoIds(*photoGroups_);
  documentDamaged_ = damaged;
  state_ = State::Loaded;
  logDebug(" load AT end");
  return {};
}

ResultInfo AeroTriangulation::Save() {
  StagedSave staged;
  if (ResultInfo result = Stage(staged); !result.Succeeded()) return result;
  return Commit(staged);
}

ResultInfo AeroTriangulation::Stage(StagedSave& staged) {
  if (!IsLoaded()) {
    if (!HasChanged()) return {};
    logError("AT content cannot be read:", name_);
    return failure(ResultInfo::kLoadFailed, kLoadFailedText);
  }
  staged.staged = true;
  // The document must hold the tiles that go with its settings, so stale ones are divided first.
  staged.tileDataSaved = UpdateTileData();
  if (!modified_) {
    staged.stamps = Stamps();
    if (staged.stamps.fingerprint != fingerprint_) MarkModified();
  }
  // The document and the tie points are both written before either takes its place, so that a
  // failure leaves the two as they were, and neither goes with the other of another save.
  if (modified_) {
    if (ResultInfo result = WriteDocument(staged.document, staged.stamps); !result.Succeeded()) {
      return result;
    }
    staged.targets.push_back(GetATFilePath());
  }
  staged.currentCaches = ExpireTilingCaches(staged.stamps.survey);
  if (!SaveResultCalibration(staged.result)) {
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  if (staged.result) staged.targets.push_back(GetResultCalibrationPath());
  return KeepEarlierDocument(staged);
}

ResultInfo AeroTriangulation::KeepEarlierDocument(StagedSave& staged) {
  staged.resultExisted = pathExists(GetResultCalibrationPath());
  if (!staged.document) return {};
  const Path file = GetATFilePath();
  staged.documentExisted = pathExists(file);
  staged.backedUp = ownsDocument_ && !documentDamaged_ && staged.documentExisted;
  if (staged.backedUp && !copyOver(file, backupOf(file))) return {ResultInfo::kWriteFailed};
  // The damaged document may still hold what its owner needs, and the backup is the save before.
  staged.setAside = ownsDocument_ && documentDamaged_ && staged.documentExisted;
  if (staged.setAside && !copyOver(file, withSuffix(file, kDamagedSuffix))) {
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  // A block of this name that was renamed since left it, and later could be restored from it.
  if (!ownsDocument_ && removeFile(backupOf(file))) {
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  return {};
}

ResultInfo AeroTriangulation::Commit(StagedSave& staged) {
  if (!staged.staged) return {};
  if (ResultInfo result = CommitDocument(staged); !result.Succeeded()) return result;
  for (const Path& folder : staged.currentCaches) TilingCache::Validate(folder, GetATFilePath());
  if (!staged.tileDataSaved) return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  NoteStored(staged.stamps);
  modified_ = false;
  return {};
}

ResultInfo AeroTriangulation::WriteDocument(std::optional<PartFile>& part, DocumentStamps& stamps) {
  const Path file = GetATFilePath();
  if (file.empty() || !createDirectories(GetATDir())) {
    return failure(ResultInfo::kCreateFolderFailed, L"Create AT Dir Failed");
  }
  part.emplace(file);
  DocumentDigest digest(revision_);
  const auto write = [&](XmlSink& text) {
    XmlTee both(text, digest);
    EmitDocument(both);
  };
  if (!saveXmlDocument(part->GetTempPath(), write, Storage::Enciphered)) {
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  stamps = {digest.GetFingerprint(), digest.GetSurvey()};
  return {};
}

ResultInfo AeroTriangulation::CommitDocument(StagedSave& staged) {
  if (staged.document) {
    if (!staged.document->Finish()) return failure(ResultInfo::kWriteFailed, kWriteFailedText);
    documentDamaged_ = false;
    ownsDocument_ = true;
  }
  if (!staged.result) return {};
  if (!staged.result->Finish()) {
    // The old tie points stay, so the document that goes with them comes back from its backup.
    const Path file = GetATFilePath();
    if (staged.document && !(staged.backedUp && copyOver(backupOf(file), file))) {
      logError("the AT file no longer goes with its tie points:", file);
    }
    return failure(ResultInfo::kWriteFailed, kWriteFailedText);
  }
  tracksChanged_ = false;
  return {};
}

void AeroTriangulation::TakeBack(const StagedSave& staged) {
  // Tie points that were there before have no copy to come back from, and the document stays with
  // the tie points that it goes with.
  if (!staged.staged || (staged.result && staged.resultExisted)) return;
  modified_ = true;
  if (staged.result) {
    tracksChanged_ = true;
    removeFile(GetResultCalibrationPath());
  }
  if (!staged.document) return;
  const Path file = GetATFilePath();
  bool restored = !staged.documentExisted && !removeFile(file);
  if (staged.backedUp) restored = copyOver(backupOf(file), file);
  if (staged.setAside) restored = copyOver(withSuffix(file, kDamagedSuffix), file);
  if (!restored) logError("the AT file cannot be put back as it was before the save:", file);
}

void AeroTriangulation::MarkMoved() {
  MarkModified();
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
