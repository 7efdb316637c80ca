#include "core/xml/XercesManager.h"

#include <type_traits>

#include <xercesc/parsers/SAX2XMLFilterImpl.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "foundation/text/Encoding.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

static_assert(std::is_same_v<XMLCh, char16_t>);

/// Counts references to entities that the document itself declares, nested ones included; "&amp;"
/// and its kin are free.
constexpr XMLSize_t kMaxEntityExpansions = 1000;
/// So that all the expansions together give at most 1 MiB of text.
constexpr XMLSize_t kMaxEntityLength = (XMLSize_t{1} << 20) / kMaxEntityExpansions;
/// Each level costs the parser a walk down all the levels above it.
constexpr std::size_t kMaxDepth = 256;

struct ParentReader {
  std::unique_ptr<xercesc::SAX2XMLReader> parent;
};

/// Passes every event on to the handlers that its user sets, and stops a document whose elements
/// nest too deep, or whose declarations hold entities or default attributes longer than the
/// expansions allow.
class BoundedReader final : private ParentReader,
                            public xercesc::SAX2XMLFilterImpl,
                            private xercesc::DeclHandler {
 public:
  explicit BoundedReader(std::unique_ptr<xercesc::SAX2XMLReader> reader)
      : ParentReader{std::move(reader)}, SAX2XMLFilterImpl(parent.get()) {
    parent->setDeclarationHandler(this);
  }

  void setDocumentLocator(const xercesc::Locator* const locator) override {
    locator_ = locator;
    SAX2XMLFilterImpl::setDocumentLocator(locator);
  }

  void startDocument() override {
    depth_ = 0;
    SAX2XMLFilterImpl::startDocument();
  }

  void startElement(const XMLCh* const uri, const XMLCh* const localName,
                    const XMLCh* const qualifiedName,
                    const xercesc::Attributes& attributes) override {
    if (++depth_ > kMaxDepth) Refuse(concat("elements nest deeper than ", kMaxDepth));
    SAX2XMLFilterImpl::startElement(uri, localName, qualifiedName, attributes);
  }

  void endElement(const XMLCh* const uri, const XMLCh* const localName,
                  const XMLCh* const qualifiedName) override {
    --depth_;
    SAX2XMLFilterImpl::endElement(uri, localName, qualifiedName);
  }

 private:
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
    CheckLength(value, concat("the entity ", xmlToUtf8(name)));
  }

  void attributeDecl(const XMLCh* const element, const XMLCh* const attribute,
                     const XMLCh* const /*type*/, const XMLCh* const /*mode*/,
                     const XMLCh* const value) override {
    CheckLength(value, concat("the default of ", xmlToUtf8(element), "@", xmlToUtf8(attribute)));
  }

  void elementDecl(const XMLCh* const /*name*/, const XMLCh* const /*model*/) override {}
  void externalEntityDecl(const XMLCh* const /*name*/, const XMLCh* const /*publicId*/,
                          const XMLCh* const /*systemId*/) override {}

  void CheckLength(const XMLCh* value, const std::string& what) const {
    const XMLSize_t length = value ? xercesc::XMLString::stringLen(value) : 0;
    if (length > kMaxEntityLength) {
      Refuse(concat(what, " holds ", length, " characters, more than ", kMaxEntityLength));
    }
  }

  [[noreturn]] void Refuse(const std::string& reason) const {
    const std::string where = locator_ ? concat("Line:", locator_->getLineNumber(),
                                                ",Column:", locator_->getColumnNumber(), ",Error:")
                                       : std::string();
    throw xercesc::SAXException(toUtf16(utf8ToWide(where + reason)).c_str());
  }

  const xercesc::Locator* locator_ = nullptr;
  std::size_t depth_ = 0;
};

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
  auto reader = std::make_unique<BoundedReader>(
      std::unique_ptr<xercesc::SAX2XMLReader>(xercesc::XMLReaderFactory::createXMLReader()));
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
