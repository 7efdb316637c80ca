/*
 * Turns a sequence of element calls into a tree, into XML text, or into the same calls on two
 * other sinks. Both the tree builder and the writer keep a stack of open elements, and new content
 * goes into the innermost one. The writer holds back an opening tag until content or the close
 * arrives, then sends bytes straight to the stream's buffer, keeping one failure flag that
 * `Finish` reports. Records reach the writer and the tee as whole elements through `Element`,
 * while the tree builder lets the caller fill the node in place.
 */
#include "foundation/text/XmlStream.h"

#include <ostream>

#include "foundation/text/TreeText.h"

namespace quiltmere {
namespace {

constexpr std::string_view kAttributes = "<xmlattr>";
constexpr std::string_view kComment = "<xmlcomment>";
constexpr std::string_view kText = "<xmltext>";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
constexpr std::string_view kTabs =
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

/// What decides how the tree's formatter lays out an element.
struct Layout {
  /// Some child is an element or a comment, so the content goes on lines of its own.
  bool hasElements = false;
  /// No text and nothing but attributes, so the element is one tag.
  bool hasAttributesOnly = false;
};

Layout layoutOf(const Tree& node) {
  Layout layout{false, node.data().empty()};
  for (const auto& [key, child] : node) {
    if (key == kAttributes) continue;
    layout.hasAttributesOnly = false;
    if (key != kText) {
      layout.hasElements = true;
      // One such child settles both answers, so later children cannot change the layout.
      break;
    }
  }
  return layout;
}

}  // namespace

void writeChildren(XmlSink& sink, const Tree& node) {
  for (const auto& [key, child] : node) sink.Element(key, child);
}

void TreeBuilder::Open(std::string_view key) { open_.push_back(&addChild(*open_.back(), key)); }

// The root stays at the bottom of the stack, so a surplus call does nothing and `open_.back()` is
// always there.
void TreeBuilder::Close() {
  if (open_.size() > 1) open_.pop_back();
}

void TreeBuilder::Element(std::string_view key, const Tree& node) {
  addChild(*open_.back(), key) = node;
}

void TreeBuilder::Text(std::string_view key, std::string_view text) {
  addChild(*open_.back(), key).data() = text;
}

Tree& TreeBuilder::BeginRecord(std::string_view key) { return addChild(*open_.back(), key); }

// One tree serves every record in turn, so records cannot nest: a second call before `EndRecord`
// wipes the first. The key is copied because the caller's view may be gone by then.
Tree& ElementSink::BeginRecord(std::string_view key) {
  recordKey_ = key;
  record_.clear();
  record_.data().clear();
  return record_;
}

XmlWriter::XmlWriter(std::ostream& stream) : stream_(stream), buffer_(stream.rdbuf()) {
  // Set before the first `Put`, which would otherwise use a null buffer.
  failed_ = !stream_ || !buffer_;
  Put(kDeclaration);
}

void XmlWriter::Open(std::string_view key) {
  // The parent's waiting tag must go out before the push, since `StartContent` takes the name and
  // indentation from the top of the stack.
  StartContent();
  open_.emplace_back(key);
  tagPending_ = true;
}

void XmlWriter::Close() {
  if (open_.empty()) return;
  WriteIndent(Depth() - 1);
  Put('<');
  // A tag still waiting means nothing came inside. Open a, open b, close, close gives <a>, an
  // indented <b/>, then </a>.
  if (tagPending_) {
    Put(open_.back());
    Put("/>\n");
    tagPending_ = false;
  } else {
    Put('/');
    Put(open_.back());
    Put(">\n");
  }
  open_.pop_back();
}

void XmlWriter::Element(std::string_view key, const Tree& node) {
  StartContent();
  WriteElement(key, node, Depth());
}

void XmlWriter::Text(std::string_view key, std::string_view text) {
  StartContent();
  WriteIndent(Depth());
  Put('<');
  Put(key);
  if (text.empty()) {
    Put("/>\n");
    return;
  }
  Put('>');
  WriteEscaped(text);
  Put("</");
  Put(key);
  Put(">\n");
}

bool XmlWriter::Finish() {
  while (!open_.empty()) Close();
  if (!failed_ && buffer_->pubsync() != 0) failed_ = true;
  // Writing to the buffer directly bypasses the stream's state, so the failure is passed on here.
  if (failed_) stream_.setstate(std::ios::badbit);
  return !failed_ && stream_.good();
}

void XmlWriter::StartContent() {
  if (!tagPending_) return;
  tagPending_ = false;
  WriteIndent(Depth() - 1);
  Put('<');
  Put(open_.back());
  Put(">\n");
}

void XmlWriter::WriteElement(std::string_view key, const Tree& node, int depth) {
  WriteIndent(depth);
  Put('<');
  Put(key);
  if (node.data().empty() && node.empty()) {
    Put("/>\n");
    return;
  }
  // The first attribute node holds the attributes; the formatter ignores any later one.
  for (const auto& [name, child] : node) {
    if (name != kAttributes) continue;
    for (const auto& [attribute, value] : child) {
      Put(' ');
      Put(attribute);
      Put("=\"");
      WriteEscaped(value.data());
      Put('"');
    }
    break;
  }
  const Layout layout = layoutOf(node);
  // Decided only after the attributes are written, as they stand inside the tag either way.
  if (layout.hasAttributesOnly) {
    Put("/>\n");
    return;
  }
  Put(layout.hasElements ? ">\n" : ">");
  const auto writeText = [&](const std::string& text) {
    // Beside child elements a text gets a line of its own; alone it stays tight between the tags,
    // so no blanks are added to it.
    if (layout.hasElements) WriteIndent(depth + 1);
    WriteEscaped(text);
    if (layout.hasElements) Put('\n');
  };
  if (!node.data().empty()) writeText(node.data());
  for (const auto& [name, child] : node) {
    if (name == kAttributes) continue;
    if (name == kComment) {
      WriteIndent(depth + 1);
      Put("<!--");
      Put(child.data());
      Put("-->\n");
    } else if (name == kText) {
      writeText(child.data());
    } else {
      WriteElement(name, child, depth + 1);
    }
  }
  if (layout.hasElements) WriteIndent(depth);
  Put("</");
  Put(key);
  Put(">\n");
}

void XmlWriter::WriteIndent(int depth) {
  // Depths beyond the length of `kTabs` take several writes.
  for (auto tabs = static_cast<std::size_t>(depth); tabs > 0;) {
    const std::size_t count = std::min(tabs, kTabs.size());
    Put(kTabs.substr(0, count));
    tabs -= count;
  }
}

void XmlWriter::WriteEscaped(std::string_view text) {
  if (text.empty()) return;
  // A text of blanks alone would lose them when read back, so the first becomes a reference.
  if (text.find_first_not_of(' ') == text.npos) {
    // Three spaces become the reference followed by two spaces.
    Put("&#32;");
    Put(text.substr(1));
    return;
  }
  static const std::string kSpecial = std::string("<>&\"'") + std::string(kUnwritableXmlBytes);
  // For a<b the cut is 1: "a" goes out, then the entity, and "b" remains for the final `Put`.
  for (std::size_t cut = text.find_first_of(kSpecial); cut != text.npos;
       cut = text.find_first_of(kSpecial)) {
    Put(text.substr(0, cut));
    switch (text[cut]) {
      case '<':
        Put("&lt;");
        break;
      case '>':
        Put("&gt;");
        break;
      case '&':
        Put("&amp;");
        break;
      case '"':
        Put("&quot;");
        break;
      case '\'':
        Put("&apos;");
        break;
      default:
        Put(characterReference(text[cut]));
        break;
    }
    text.remove_prefix(cut + 1);
  }
  Put(text);
}

void XmlWriter::Put(std::string_view bytes) {
  const auto count = static_cast<std::streamsize>(bytes.size());
  // After the first short write nothing more is sent, so what got through has no gap before its
  // end.
  if (!failed_ && buffer_->sputn(bytes.data(), count) != count) failed_ = true;
}

void XmlWriter::Put(char byte) {
  if (!failed_ && std::streambuf::traits_type::eq_int_type(buffer_->sputc(byte),
                                                           std::streambuf::traits_type::eof())) {
    failed_ = true;
  }
}

void XmlTee::Open(std::string_view key) {
  first_.Open(key);
  second_.Open(key);
}

void XmlTee::Close() {
  first_.Close();
  second_.Close();
}

// Records arrive here too, filled once in the inherited tree and then given to both sinks.
void XmlTee::Element(std::string_view key, const Tree& node) {
  first_.Element(key, node);
  second_.Element(key, node);
}

void XmlTee::Text(std::string_view key, std::string_view text) {
  first_.Text(key, text);
  second_.Text(key, text);
}

}  // namespace quiltmere
