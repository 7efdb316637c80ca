#pragma once

#include <iosfwd>
#include <string>

#include "core/camera/CalibrationPoint.h"
#include "foundation/text/TreeValues.h"
#include "master/exchange/Records.h"

// Other programs cannot read "nan" or "inf", so whatever writes here throws `std::range_error` for
// a number that is not finite.

namespace quiltmere::master::BlocksExchange {

/// Fills the root element's node.
void writeDocument(Tree& node, const Document& document);

/// The whole file, as version 3.2.
std::string formatDocument(const Document& document);

/// Writes a document and then, one by one, the tie points of its last block. Those may number
/// millions, far too many for a tree.
class TiePointStream {
 public:
  /// The document must have a block, and that block no tie points of its own.
  TiePointStream(std::ostream& stream, const Document& document);

  void Write(const core::CalibrationPoint& track);
  /// Ends the document.
  void Finish();

 private:
  /// One line inside a position, colour or measurement.
  void AppendValue(std::string_view name, double value, int decimals);

  std::ostream& stream_;
  std::string text_;
};

}  // namespace quiltmere::master::BlocksExchange
