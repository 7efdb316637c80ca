#pragma once

#include "General/Common/Referenced.h"
#include "master/exchange/Records.h"

namespace quiltmere::master {

/// Reads one BlocksExchange file, of any version and size, into records. It refuses no document for
/// its content, and reads no other file that the document may refer to.
class BlockExchangeXMLReader : public Referenced {
 public:
  /// Null, with an ERROR line, when there is no such file.
  static BlockExchangeXMLReader* Create(const Path& file);

  /// False, with an ERROR line and an empty document, unless the whole file is well-formed XML.
  /// With a `sink`, the tie points go there as they are read and the document keeps none; the sink
  /// may have taken some before a failure.
  bool Parse(BlocksExchange::TiePointSink* sink = nullptr);

  const BlocksExchange::Document& GetDocument() const { return document_; }

 private:
  explicit BlockExchangeXMLReader(Path file) : file_(std::move(file)) {}
  bool RunParser(BlocksExchange::TiePointSink* sink);

  Path file_;
  BlocksExchange::Document document_;
};

}  // namespace quiltmere::master
