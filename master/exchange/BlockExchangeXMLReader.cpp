/*
 * Parses one file with Xerces and lets BlockExchangeXMLHandler fill the document that the reader
 * owns. Parse begins with an empty document and empties it again when RunParser fails, so that no
 * half-read one is seen. The handler is finished on each way out of the parse, because tie points
 * may still be on their way to the sink when the parser returns or throws.
 */
#include "master/exchange/BlockExchangeXMLReader.h"

#include <fstream>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "core/xml/XercesManager.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "master/exchange/BlockExchangeXMLHandler.h"

namespace quiltmere::master {
namespace {

/// Xerces would convert a file name by the locale, and take some names for URLs.
class FileSource : public xercesc::InputSource {
 public:
  explicit FileSource(Path file) : file_(std::move(file)) {}

  // The parser deletes the stream; it keeps a file of its own and does not depend on this source.
  xercesc::BinInputStream* makeStream() const override { return new Stream(file_); }

 private:
  class Stream : public xercesc::BinInputStream {
   public:
    explicit Stream(const Path& file) : file_(file.string(), std::ios::binary) {}

    XMLFilePos curPos() const override { return position_; }
    const XMLCh* getContentType() const override { return nullptr; }
    XMLSize_t readBytes(XMLByte* buffer, XMLSize_t capacity) override {
      // A count of 0 tells the parser that the input has ended. A file that could not be opened
      // gives 0 at once and so fails as an empty document.
      const XMLSize_t count = file_.read(reinterpret_cast<char*>(buffer), capacity).gcount();
      position_ += count;
      return count;
    }

   private:
    std::ifstream file_;
    XMLFilePos position_ = 0;
  };

  Path file_;
};

std::unique_ptr<xercesc::SAX2XMLReader> makeParser(BlockExchangeXMLHandler& handler) {
  try {
    auto parser = core::XercesManager::Instance()->CreateReader();
    parser->setContentHandler(&handler);
    parser->setErrorHandler(&handler);
    return parser;
  } catch (...) {
    logError("Exception initializing Xerces ");
    return nullptr;
  }
}

}  // namespace

BlockExchangeXMLReader* BlockExchangeXMLReader::Create(const Path& file) {
  if (isFile(file)) return new BlockExchangeXMLReader(file);
  logError("file not exists:", file);
  return nullptr;
}

bool BlockExchangeXMLReader::Parse(BlocksExchange::TiePointSink* sink) {
  document_ = {};
  if (RunParser(sink)) return true;
  document_ = {};
  return false;
}

bool BlockExchangeXMLReader::RunParser(BlocksExchange::TiePointSink* sink) {
  // Declared before the parser, which keeps pointers to it and must be destroyed first.
  BlockExchangeXMLHandler handler(document_, sink);
  const auto parser = makeParser(handler);
  if (!parser) return false;
  try {
    parser->parse(FileSource(file_));
    // Comes before HasFailed, since the last tie points can still fail the document.
    handler.Finish();
    return !handler.HasFailed();
  } catch (const xercesc::XMLException& error) {
    handler.Finish();
    return fail(core::xmlToUtf8(error.getMessage()));
  } catch (const xercesc::SAXException& error) {
    handler.Finish();
    return fail(core::xmlToUtf8(error.getMessage()));
  } catch (...) {
    handler.Finish();
    return fail("parse xml failed:", file_);
  }
}

}  // namespace quiltmere::master
