#include "core/xml/XercesManager.h"

#include <type_traits>

#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "foundation/text/Encoding.h"

namespace quiltmere::core {
namespace {

static_assert(std::is_same_v<XMLCh, char16_t>);

/// Counts references to entities that the document itself declares; "&amp;" and its kin are free.
constexpr XMLSize_t kMaxEntityExpansions = 1000;

}  // namespace

XercesManager* XercesManager::Instance() {
  static XercesManager manager;
  // A reference that is never dropped, so that no `RefPtr` can delete a static object.
  static const struct Pin {
    Pin() { manager.ref(); }
    ~Pin() { manager.unref_nodelete(); }
  } pin;
  return &manager;
}

XercesManager::XercesManager() {
  xercesc::XMLPlatformUtils::Initialize("en_US");
  limits_.setEntityExpansionLimit(kMaxEntityExpansions);
}

XercesManager::~XercesManager() { xercesc::XMLPlatformUtils::Terminate(); }

std::unique_ptr<xercesc::SAX2XMLReader> XercesManager::CreateReader() {
  using xercesc::XMLUni;
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgXercesSchema, false);
  reader->setFeature(XMLUni::fgXercesLoadSchema, false);
  reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  reader->setProperty(XMLUni::fgXercesSecurityManager, &limits_);
  return reader;
}

std::wstring xmlToWide(const XMLCh* text) { return text ? fromUtf16(text) : std::wstring(); }

std::wstring xmlToWide(const XMLCh* text, XMLSize_t length) { return fromUtf16({text, length}); }

std::string xmlToUtf8(const XMLCh* text) { return toUTF8(xmlToWide(text)); }

std::string xmlToUtf8(const XMLCh* text, XMLSize_t length) {
  return toUTF8(xmlToWide(text, length));
}

}  // namespace quiltmere::core
