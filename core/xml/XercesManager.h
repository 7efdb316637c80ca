#pragma once

#include <memory>
#include <string>

#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "General/Common/Referenced.h"

namespace quiltmere::core {

/// Keeps Xerces initialised from its first use to the end of the process, and makes the parsers for
/// XML that comes from outside. Safe for any number of threads.
class XercesManager : public Referenced {
 public:
  /// Never null.
  static XercesManager* Instance();
  ~XercesManager() override;

  /// A namespace-aware parser that does not validate. It reads nothing but the document itself, so
  /// no external entity, DTD or schema. It throws a `SAXException` at a document whose entities
  /// would expand to more than 1 MiB of text, or whose elements nest more than 256 deep, so that
  /// a document costs time and memory in proportion to its size.
  std::unique_ptr<xercesc::SAX2XMLReader> CreateReader();

 private:
  XercesManager();

  xercesc::SecurityManager limits_;
};

/// Xerces text, which is UTF-16, in our forms. Null is the empty text. For the other way, use
/// `toUtf16`: its units are `XMLCh`.
std::wstring xmlToWide(const XMLCh* text);
std::wstring xmlToWide(const XMLCh* text, XMLSize_t length);
std::string xmlToUtf8(const XMLCh* text);
std::string xmlToUtf8(const XMLCh* text, XMLSize_t length);

}  // namespace quiltmere::core
