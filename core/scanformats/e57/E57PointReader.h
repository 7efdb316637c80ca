#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scanformats/e57/E57File.h"

namespace quiltmere::core {

/// Reads chosen fields of a scan's records, batch by batch. Every failure has written an ERROR
/// line.
class E57PointReader {
 public:
  /// The values of one field in the current batch, scaled.
  using Column = std::vector<double>;

  /// Null when the scan's section is damaged, or is too short for its count of records. The file
  /// and the scan must outlive the reader.
  static std::unique_ptr<E57PointReader> Open(E57File& file, const E57Scan& scan);

  /// Asks for a field, before the first `Read`. The column lives as long as the reader. Null,
  /// without a log line, when the scan has no numeric field of that name.
  const Column* Select(std::string_view fieldName);

  /// Fills the columns with the next records and gives their number: 0 at the end, none on damage.
  std::optional<std::size_t> Read();

 private:
  /// A field's values are packed into one stream of bits, which the packets cut anywhere.
  struct Stream {
    bool Holds(std::size_t count) const;
    void Unpack(std::size_t count);

    const E57Field& field;
    std::size_t index;
    std::string pending = {};
    /// How many bits of `pending` have been used.
    std::size_t usedBits = 0;
    Column values = {};
  };

  E57PointReader(E57Pages& pages, const E57Scan& scan);
  void ReadPacket();
  void DistributeDataPacket();

  E57Pages& pages_;
  const E57Scan& scan_;
  std::uint64_t recordsLeft_;
  /// Logical offsets.
  std::uint64_t nextPacket_ = 0;
  std::uint64_t sectionEnd_ = 0;
  std::string packet_;
  std::deque<Stream> streams_;
};

}  // namespace quiltmere::core
