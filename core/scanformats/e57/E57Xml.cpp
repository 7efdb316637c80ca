/*
 * Parses the XML section into a tree of `E57Element` and looks things up in it. Xerces reports the
 * text as a series of events, from which `TreeBuilder` grows the tree, and `parseE57Xml` hands
 * over the root once the parser is done. Parser errors leave as this program's own exceptions.
 */
#include "core/scanformats/e57/E57Xml.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "core/scanformats/ScanFile.h"
#include "core/xml/XercesManager.h"

namespace quiltmere::core {
namespace {

/// Far beyond any real file. Elements are walked and destroyed recursively.
constexpr std::size_t kMaxDepth = 100;

// `open_` is the path from `document_` to the innermost open element. Its pointers into `children`
// vectors stay valid because only the innermost element gains children, and those it already has
// are closed, so a reallocation moves nothing that `open_` points to.
class TreeBuilder : public xercesc::DefaultHandler {
 public:
  // Moves the tree out, so it can be called once, after a successful parse.
  E57Element TakeRoot() { return std::move(document_.children.at(0)); }

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qualifiedName,
                    const xercesc::Attributes& attributes) override {
    // `document_` counts too, so the root arrives at size 1 and level 101 is the first to be
    // refused.
    if (open_.size() > kMaxDepth) throwDamage("the XML section is nested too deeply");
    E57Element& element = open_.back()->children.emplace_back();
    element.name = xmlToUtf8(qualifiedName);
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
      element.attributes[xmlToUtf8(attributes.getQName(i))] = xmlToUtf8(attributes.getValue(i));
    }
    open_.push_back(&element);
  }

  void characters(const XMLCh* text, XMLSize_t length) override {
    // The parser may deliver one text in several pieces, hence the appending.
    open_.back()->text += xmlToUtf8(text, length);
  }

  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { open_.pop_back(); }

 private:
  E57Element document_;
  std::vector<E57Element*> open_ = {&document_};
};

}  // namespace

const E57Element* E57Element::Find(std::string_view path) const {
  const std::size_t slash = path.find('/');
  for (const E57Element& child : children) {
    if (child.name != path.substr(0, slash)) continue;
    // Only the first child of a name is followed. If the second of two "a" elements alone holds a
    // "b", "a/b" gives null.
    return slash == path.npos ? &child : child.Find(path.substr(slash + 1));
  }
  return nullptr;
}

std::string_view E57Element::Attribute(const std::string& key) const {
  const auto found = attributes.find(key);
  // The view points into the map, so it must not outlive the element.
  return found == attributes.end() ? std::string_view() : found->second;
}

E57Element parseE57Xml(std::string_view xml) {
  constexpr char kReason[] = "the XML section is damaged: ";
  TreeBuilder builder;
  try {
    const auto reader = XercesManager::Instance()->CreateReader();
    reader->setContentHandler(&builder);
    // The handler's inherited `fatalError` throws, which ends the parse at the first text that is
    // not well formed.
    reader->setErrorHandler(&builder);
    reader->parse(xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(xml.data()),
                                             xml.size(), "E57"));
  } catch (const xercesc::SAXException& error) {
    throwDamage(kReason, xmlToUtf8(error.getMessage()));
  } catch (const xercesc::XMLException& error) {
    throwDamage(kReason, xmlToUtf8(error.getMessage()));
  } catch (const xercesc::OutOfMemoryException&) {
    // This type does not derive from `XMLException`. Lack of memory is passed on as such, not
    // reported as damage.
    throw std::bad_alloc();
  }
  return builder.TakeRoot();
}

}  // namespace quiltmere::core
