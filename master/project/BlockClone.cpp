#include <algorithm>
#include <functional>
#include <utility>

#include "foundation/platform/Host.h"
#include "foundation/storage/LanguageTools.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Backup.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

using Adjustment = ATOptions::AdjustKeepStatus;

/// With more than this share of its photos oriented, a block's poses are worth starting from.
constexpr double kMostlyOriented = 0.8;

/// The first of `stem`, `stem`2, `stem`3, ... that `label` gives for no block of the project.
template <class Alike>
std::wstring firstFree(const std::wstring& stem, const Project& project,
                       const std::wstring& (KernelBase::*label)() const, const Alike& alike) {
  const auto& blocks = project.GetATs();
  std::wstring candidate = stem;
  const auto bearsCandidate = [&](const auto& block) {
    return alike((*block.*label)(), candidate);
  };
  for (int number = 2; std::any_of(blocks.begin(), blocks.end(), bearsCandidate); ++number) {
    candidate = stem + std::to_wstring(number);
  }
  return candidate;
}

std::wstring MakeCloneName(const std::wstring& name, const Project& project) {
  // The project takes no name that differs from a block's only in case.
  return firstFree(name + L"_clone", project, &KernelBase::GetName, namesAlike);
}

std::wstring MakeCloneAlias(const std::wstring& alias, const Project& project) {
  return firstFree(alias + L"_" + translate(L"clone"), project, &KernelBase::GetAlias,
                   std::equal_to<std::wstring>());
}

bool isMostlyOriented(const PhotoGroups& groups) {
  int oriented = 0;
  groups.ForEachPhoto([&](const Photo& photo) { oriented += photo.HasRotation(); });
  return oriented > kMostlyOriented * groups.GetNumPhotos();
}

bool copyColors(const AeroTriangulation& source, const AeroTriangulation& clone) {
  const ATOptions* options = source.GetATOptions();
  if (!options || options->GetColorCoherence() != Adjustment::Adjust) return true;
  const Path colors = source.GetColorPath();
  return !pathExists(colors) || copyOver(colors, clone.GetColorPath());
}

}  // namespace

AeroTriangulation* AeroTriangulation::Clone() {
  const bool heldResult = matchPairs_ || tracks_;
  if (!project_ || !RequireContent() || !LoadResultCalibration() || !Save().Succeeded()) {
    return nullptr;
  }
  // In this block's folder, the twin reads the document that has just been saved.
  RefPtr<AeroTriangulation> clone = Create(name_, GetProject(), folder_);
  if (!clone->RequireContent() || !clone->SaveAsCloneOf(*this)) return nullptr;
  // The result was read for the clone alone, and its file holds it still.
  if (!heldResult && !tracksChanged_) {
    matchPairs_.reset();
    tracks_.reset();
    returnFreedMemory();
  }
  return project_->Save().Succeeded() && copyColors(*this, *clone) ? clone.release() : nullptr;
}

bool AeroTriangulation::SaveAsCloneOf(AeroTriangulation& source) {
  reconstructions_.clear();
  matchPairs_.reset();
  tracks_.reset();
  // The source's result is lent for the save rather than copied, since its tracks may be most of
  // the memory; once saved, the clone reads them from its own file when it needs them.
  struct Loan {
    Loan(AeroTriangulation& lender, AeroTriangulation& borrower) : from(lender), to(borrower) {
      Swap();
    }
    ~Loan() { Swap(); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    void Swap() {
      std::swap(from.matchPairs_, to.matchPairs_);
      std::swap(from.tracks_, to.tracks_);
    }
    AeroTriangulation& from;
    AeroTriangulation& to;
  } loan(source, *this);

  SetName(MakeCloneName(source.name_, *GetProject()));
  if (name_ == source.name_ || !TakeFreeFolder()) return false;
  BecomeCloneOf(source);
  return Save().Succeeded();
}

void AeroTriangulation::BecomeCloneOf(const AeroTriangulation& source) {
  SetAlias(MakeCloneAlias(source.GetAlias(), *GetProject()));
  isPhotoGroupOnly_ = source.isPhotoGroupOnly_;
  jobId_.reset();
  completed_ = false;
  cameraUpdated_ = false;
  cloneCompleted_ = source.completed_ || source.cloneCompleted_;
  tracksChanged_ = true;

  if (cloneCompleted_ && isMostlyOriented(*photoGroups_)) {
    options_->SetAdjustCenter(Adjustment::Adjust);
    options_->SetAdjustRotation(Adjustment::Adjust);
    options_->SetAdjustTiePoints(Adjustment::Keep);
  }
  if (tracks_->empty()) options_->SetAdjustTiePoints(Adjustment::Compute);
}

}  // namespace quiltmere::master
