#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/TreeValues.h"

// Documents made element by element, so that a large one never stands whole in memory. A writer
// lists a document's elements in order into an `XmlSink`: the sink may grow a tree from them
// (`TreeBuilder`), write the text as it comes (`XmlWriter`), or digest them.

namespace quiltmere {

/// Takes a document's elements in document order. An element is either opened, filled with
/// elements and closed, or given whole. The keys given here are element names; the tree's own
/// markers ("<xmlattr>", "<xmlcomment>", "<xmltext>") may appear only inside whole elements.
class XmlSink {
 public:
  virtual ~XmlSink() = default;

  /// Starts an element whose content is what follows, up to the matching `Close`.
  virtual void Open(std::string_view key) = 0;
  virtual void Close() = 0;
  /// A whole element with the content of `node`.
  virtual void Element(std::string_view key, const Tree& node) = 0;
  /// An element that holds only `text`.
  virtual void Text(std::string_view key, std::string_view text) = 0;
  /// An empty element for the caller to fill, which becomes the next element at `EndRecord`. It
  /// stays valid until then, and only until then.
  virtual Tree& BeginRecord(std::string_view key) = 0;
  virtual void EndRecord() = 0;
};

/// A sink that takes each record as a whole element, filled in a tree of its own.
class ElementSink : public XmlSink {
 public:
  Tree& BeginRecord(std::string_view key) final;
  void EndRecord() final { Element(recordKey_, record_); }

 private:
  Tree record_;
  std::string recordKey_;
};

/// Gives the sink an element that `write(Tree&)` fills.
template <class Write>
void writeRecord(XmlSink& sink, std::string_view key, const Write& write) {
  write(sink.BeginRecord(key));
  sink.EndRecord();
}

/// Gives the sink each child of `node`, in order, as a whole element.
void writeChildren(XmlSink& sink, const Tree& node);

/// Grows the elements as children of a tree.
class TreeBuilder final : public XmlSink {
 public:
  explicit TreeBuilder(Tree& root) : open_{&root} {}

  void Open(std::string_view key) override;
  void Close() override;
  void Element(std::string_view key, const Tree& node) override;
  void Text(std::string_view key, std::string_view text) override;
  Tree& BeginRecord(std::string_view key) override;
  void EndRecord() override {}

 private:
  std::vector<Tree*> open_;
};

/// Writes the document as UTF-8 XML text while it is made: byte for byte what `formatXml` gives
/// for the tree that a `TreeBuilder` grows from the same elements, with the same declaration, tab
/// indentation and entities.
class XmlWriter final : public ElementSink {
 public:
  /// Writes the declaration at once.
  explicit XmlWriter(std::ostream& stream);

  void Open(std::string_view key) override;
  void Close() override;
  void Element(std::string_view key, const Tree& node) override;
  void Text(std::string_view key, std::string_view text) override;

  /// Closes the elements still open and flushes the stream. False when any byte failed to reach
  /// it.
  bool Finish();

 private:
  int Depth() const { return static_cast<int>(open_.size()); }
  /// Writes the opening tag that waits for content: an element that stays empty is written as
  /// one empty tag when it closes.
  void StartContent();
  void WriteElement(std::string_view key, const Tree& node, int depth);
  void WriteIndent(int depth);
  void WriteEscaped(std::string_view text);
  void Put(std::string_view bytes);
  void Put(char byte);

  std::ostream& stream_;
  /// Null when the stream has none.
  std::streambuf* buffer_;
  bool failed_ = false;
  std::vector<std::string> open_;
  bool tagPending_ = false;
};

/// Passes every element on to both sinks.
class XmlTee final : public ElementSink {
 public:
  XmlTee(XmlSink& first, XmlSink& second) : first_(first), second_(second) {}

  void Open(std::string_view key) override;
  void Close() override;
  void Element(std::string_view key, const Tree& node) override;
  void Text(std::string_view key, std::string_view text) override;

 private:
  XmlSink& first_;
  XmlSink& second_;
};

}  // namespace quiltmere
