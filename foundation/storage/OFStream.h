#pragma once

#include <fstream>

#include "foundation/platform/Path.h"

namespace quiltmere {

/// An output file stream that never writes to a network path piecemeal: it fills a private copy
/// under the per-user folder, and copies that onto the target when it is closed. Numbers are
/// formatted by the classic locale.
class OFStream : public std::ofstream {
 public:
  explicit OFStream(const Path& path, std::ios::openmode mode = std::ios::binary);
  ~OFStream() override;

  /// Finishes the file, and tells whether every byte reached the target: only now can that be
  /// known. A failure is logged, fails the stream and keeps the private copy. Later calls repeat
  /// the answer.
  bool Close();

 private:
  bool DeliverPrivateCopy();

  /// Empty for a local target.
  Path networkTarget_;
  /// The file that is open.
  Path localPath_;
  bool closed_ = false;
};

}  // namespace quiltmere
