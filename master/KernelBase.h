#pragma once

#include <cstdint>
#include <string>

#include "General/Common/Referenced.h"

namespace quiltmere::master {

enum class KernelType : std::int32_t {
  Project = 0,
  Reconstruction = 1,
  Production = 2,
  PhotoGroup = 3,
  AeroTriangulation = 4,
  TiePoint = 5,
  ControlPoint = 6,
  Tile = 7,
  PhotoBlock = 8,
  /// Restrictions and constraints alike.
  ReconstructionRestriction = 9,
  RetouchRegion = 10,
  PointCloud = 11,
  PointClouds = 12,
};

/// The identity that every named object of the project model carries.
class KernelBase {
 public:
  virtual KernelType GetKernelType() const = 0;
  /// Called by every setter after its change.
  virtual void MarkModified() {}

  int GetID() const { return id_; }
  const std::wstring& GetName() const { return name_; }
  const std::wstring& GetDescription() const;
  /// A random UUID that stays with the object across saves.
  const std::wstring& GetGUID() const { return guid_; }
  /// An empty alias first takes the current name, and keeps it from then on.
  const std::wstring& GetAlias() const;

  void SetID(int id);
  virtual void SetName(const std::wstring& name);
  void SetDescription(const std::wstring& description);
  void SetAlias(const std::wstring& alias);

 protected:
  KernelBase();
  KernelBase(const KernelBase&) = default;
  KernelBase& operator=(const KernelBase&) = default;
  /// Objects are destroyed through their `Referenced` part.
  ~KernelBase() = default;

  /// Called before every change and before the description is read, for objects that fetch their
  /// content on first use.
  virtual void EnsureLoaded() const {}

  /// Lists the identity among a document's fields (see TreeFields.h).
  enum class Alias { Omitted, Stored };
  template <class Fields, class Self>
  static void ListIdentity(Fields& fields, Self& object, Alias alias) {
    fields("ID", object.id_);
    fields("Name", object.name_);
    if (alias == Alias::Stored) fields("Alias", object.alias_);
    fields("Description", object.description_);
    fields("GUID", object.guid_);
  }

  // Document readers restore these directly, so that reading marks nothing as modified.
  int id_ = 0;
  std::wstring name_;
  std::wstring description_;
  std::wstring guid_;
  mutable std::wstring alias_;
};

/// A named model object that is shared through `RefPtr`.
class KernelBaseRef : public Referenced, public KernelBase {};

}  // namespace quiltmere::master
