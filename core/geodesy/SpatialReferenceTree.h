#pragma once

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/text/TreeValues.h"

// A document that refers to reference systems by key carries the registry with it, as a list of
// "SRS" children with a "Definition" and a "Name" each.

namespace quiltmere {
namespace core {

/// Registers every entry, skipping those that cannot be made. Always true.
bool readSpatialReferences(const Tree& node, SpatialReferenceManager& manager);

/// Appends an entry for each registered reference, in ascending order of keys.
void writeSpatialReferences(Tree& node, const SpatialReferenceManager& manager);

}  // namespace core

template <>
struct TreeForm<core::SpatialReferenceManager>
    : TreeFormOf<core::readSpatialReferences, core::writeSpatialReferences> {};

}  // namespace quiltmere
