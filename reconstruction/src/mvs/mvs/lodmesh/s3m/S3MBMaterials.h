#pragma once

#include "foundation/text/TreeValues.h"
#include "mvs/lodmesh/s3m/S3MBWriter.h"

namespace quiltmere::mvs {

/// The JSON document that ends an S3MB file.
Tree describeMaterials(const std::vector<S3MBWriter::Material>& materials);

}  // namespace quiltmere::mvs
