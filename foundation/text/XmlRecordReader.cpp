#include "foundation/text/XmlRecordReader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
// How often a growing text is weighed against the ceiling.
constexpr std::size_t kTextCheckInterval = std::size_t{1} << 16;
constexpr unsigned kNoDigit = 0xFF;
constexpr unsigned long kCodePointEnd = 0x110000;
constexpr char kAttributesKey[] = "<xmlattr>";
constexpr char kCommentKey[] = "<xmlcomment>";

/// What makes a document unusable, and where: thrown inside the reader only.
struct Malformed {
  const char* reason;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters of names are those that `parseXml` takes, loose as they are.
bool isElementNameChar(char c) {
  return c != '\0' && !isSpace(c) && c != '/' && c != '>' && c != '?';
}

bool isAttributeNameChar(char c) {
  return c != '\0' && !isSpace(c) && std::string_view("!/<=>?").find(c) == std::string_view::npos;
}

/// Hexadecimal digits count in decimal character references too, as `parseXml` counts them.
unsigned digitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return kNoDigit;
}

void appendUtf8(std::string& text, unsigned long code) {
  const auto unit = [](unsigned long bits) { return static_cast<char>(bits); };
  if (code < 0x80) {
    text += unit(code);
  } else if (code < 0x800) {
    text += unit(0xC0 | (code >> 6));
    text += unit(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += unit(0xE0 | (code >> 12));
    text += unit(0x80 | ((code >> 6) & 0x3F));
    text += unit(0x80 | (code & 0x3F));
  } else if (code < kCodePointEnd) {
    text += unit(0xF0 | (code >> 18));
    text += unit(0x80 | ((code >> 12) & 0x3F));
    text += unit(0x80 | ((code >> 6) & 0x3F));
    text += unit(0x80 | (code & 0x3F));
  } else {
    throw Malformed{"invalid numeric character entity"};
  }
}

/// The bytes of a stream with a little look-ahead. Past the end it gives '\0', as does a zero byte,
/// which ends a document.
class Input {
 public:
  explicit Input(std::streambuf& source) : source_(source) {}

  char Peek(std::size_t ahead = 0) {
    if (position_ + ahead >= buffer_.size() && !Fill(ahead + 1)) return '\0';
    return buffer_[position_ + ahead];
  }

  bool Looking(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (Peek(i) != text[i]) return false;
    }
    return true;
  }

  void Skip(std::size_t count = 1) { position_ += count; }

  /// The offset of the next byte in the stream.
  std::uint64_t Offset() const { return consumed_ + position_; }

 private:
  bool Fill(std::size_t wanted) {
    buffer_.erase(0, position_);
    consumed_ += position_;
    position_ = 0;
    while (buffer_.size() < wanted && !ended_) {
      const std::size_t held = buffer_.size();
      buffer_.resize(held + kChunkBytes);
      const std::streamsize read =
          source_.sgetn(buffer_.data() + held, static_cast<std::streamsize>(kChunkBytes));
      buffer_.resize(held + static_cast<std::size_t>(std::max<std::streamsize>(read, 0)));
      ended_ = read <= 0;
    }
    return buffer_.size() >= wanted;
  }

  std::streambuf& source_;
  std::string buffer_;
  std::size_t position_ = 0;
  std::uint64_t consumed_ = 0;
  bool ended_ = false;
};

/// One open element, or the document itself at the bottom of the stack.
struct Frame {
  std::string name;
  Tree* node = nullptr;
  /// A record's node, held apart from its parent until it is handed over.
  std::unique_ptr<Tree> own;
  const XmlRecordReader::Handler* handler = nullptr;
  std::size_t heldAtOpen = 0;
  std::size_t heldBytesAtOpen = 0;
  /// Text is kept only in leaves, so it is dropped once the element has a child.
  bool hasChild = false;
  /// Whether no earlier sibling had this element's name, and so for each of its open ancestors.
  bool firstAlongPath = true;
  /// Whether the element is read only to be dropped, with all that it holds.
  bool dropped = false;
  /// The names of the children opened so far, among those that lead to records.
  std::vector<std::string> namesOpened;
};

template <class Rule>
class Parser {
 public:
  Parser(std::streambuf& source, const std::vector<Rule>& rules, std::size_t nodeLimit,
         const XmlRecordReader::NamesakeNotice& namesakeNotice)
      : input_(source), rules_(rules), nodeLimit_(nodeLimit), namesakeNotice_(namesakeNotice) {
    frames_.emplace_back().node = &document_;
  }

  Input& GetInput() { return input_; }

  /// The document without its records. The stack of open elements replaces recursion, so the
  /// depth costs no stack.
  Tree Run() {
    if (input_.Looking("\xEF\xBB\xBF")) input_.Skip(3);
    while (true) {
      SkipSpace();
      const char c = input_.Peek();
      if (c == '\0') break;
      if (c != '<') throw Malformed{"expected <"};
      input_.Skip();
      ParseMarkup();
      while (frames_.size() > 1) ParseContent();
    }
    if (frames_.front().hasChild) document_.data().clear();
    Tree document;
    document.swap(document_);
    return document;
  }

 private:
  void ParseContent() {
    const char c = input_.Peek();
    if (c == '<') {
      if (input_.Peek(1) == '/') {
        input_.Skip(2);
        CloseTag();
      } else {
        input_.Skip();
        ParseMarkup();
      }
    } else if (c == '\0') {
      throw Malformed{"unexpected end of data"};
    } else {
      AppendText(ReadText('<'));
    }
  }

  /// What follows a '<' that does not close an element.
  void ParseMarkup() {
    if (input_.Peek() == '?') {
      input_.Skip();
      SkipPast("?>");
    } else if (input_.Looking("!--")) {
      input_.Skip(3);
      AddComment(ReadUntil("-->"));
    } else if (input_.Looking("![CDATA[")) {
      input_.Skip(8);
      AppendText(ReadUntil("]]>"));
    } else if (input_.Looking("!DOCTYPE") && isSpace(input_.Peek(8))) {
      input_.Skip(9);
      SkipDoctype();
    } else if (input_.Peek() == '!') {
      input_.Skip();
      SkipPast(">");
    } else {
      OpenElement();
    }
  }

  void OpenElement() {
    std::string name = TakeWhile(isElementNameChar);
    if (name.empty()) throw Malformed{"expected element name"};
    if (frames_.size() > static_cast<std::size_t>(kMaxXmlDepth))
      throw Malformed{"the document is nested too deeply"};
    SkipSpace();
    Frame& parent = frames_.back();
    MarkChild(parent);
    Frame frame;
    frame.heldAtOpen = held_;
    frame.heldBytesAtOpen = heldBytes_;
    // Records are the items of a list, so only the elements around them must come first.
    frame.handler = parent.firstAlongPath ? FindHandler(name) : nullptr;
    frame.firstAlongPath = parent.firstAlongPath && (frame.handler || OpenedFirst(parent, name));
    frame.dropped =
        parent.dropped || (namesakeNotice_ && parent.firstAlongPath && !frame.firstAlongPath);
    if (frame.dropped && !parent.dropped) namesakeNotice_(name);
    if (frame.handler || frame.dropped) {
      frame.own = std::make_unique<Tree>();
      frame.node = frame.own.get();
    } else {
      frame.node = &parent.node->push_back({name, Tree()})->second;
    }
    const std::size_t nameBytes = name.size();
    frame.name = std::move(name);
    frames_.push_back(std::move(frame));
    Count(1, nameBytes);
    ReadAttributes();
    if (input_.Peek() == '>') {
      input_.Skip();
      return;
    }
    if (input_.Peek() != '/' || input_.Peek(1) != '>') throw Malformed{"expected >"};
    input_.Skip(2);
    CloseElement();
  }

  void ReadAttributes() {
    Frame& frame = frames_.back();
    Tree* attributes = nullptr;
    while (isAttributeNameChar(input_.Peek())) {
      std::string name = TakeWhile(isAttributeNameChar);
      SkipSpace();
      if (input_.Peek() != '=') throw Malformed{"expected ="};
      input_.Skip();
      SkipSpace();
      const char quote = input_.Peek();
      if (quote != '\'' && quote != '"') throw Malformed{"expected ' or \""};
      input_.Skip();
      std::string value = ReadText(quote);
      if (input_.Peek() != quote) throw Malformed{"expected ' or \""};
      input_.Skip();
      if (!attributes) {
        MarkChild(frame);
        attributes = &frame.node->push_back({kAttributesKey, Tree()})->second;
        Count(1);
      }
      Count(1, name.size() + value.size());
      attributes->push_back({name, Tree(value)});
      SkipSpace();
    }
  }

  void CloseTag() {
    const std::string name = TakeWhile(isElementNameChar);
    SkipSpace();
    if (input_.Peek() != '>') throw Malformed{"expected >"};
    input_.Skip();
    if (name != frames_.back().name) throw Malformed{"the closing tag does not match"};
    CloseElement();
  }

  void CloseElement() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.hasChild) frame.node->data().clear();
    if (!frame.handler && !frame.dropped) return;
    held_ = frame.heldAtOpen;
    heldBytes_ = frame.heldBytesAtOpen;
    if (frame.handler) (*frame.handler)(*frame.node);
  }

  /// Notes that `parent` opens a child of that name: false when it has opened one before. Only
  /// names on the way to records are noted.
  bool OpenedFirst(Frame& parent, const std::string& name) const {
    const std::size_t depth = frames_.size();
    const bool leadsToRecords = std::any_of(rules_.begin(), rules_.end(), [&](const Rule& rule) {
      return rule.elementPath.size() > depth && rule.elementPath[depth - 1] == name;
    });
    if (!leadsToRecords) return true;
    auto& names = parent.namesOpened;
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    return true;
  }

  const XmlRecordReader::Handler* FindHandler(const std::string& name) const {
    const std::size_t depth = frames_.size();
    for (const Rule& rule : rules_) {
      const auto& path = rule.elementPath;
      if (path.size() != depth || path.back() != name) continue;
      bool matches = true;
      for (std::size_t i = 1; i < depth && matches; ++i) matches = path[i - 1] == frames_[i].name;
      if (matches) return &rule.handler;
    }
    return nullptr;
  }

  void MarkChild(Frame& frame) {
    if (frame.hasChild) return;
    frame.hasChild = true;
    frame.node->data().clear();
  }

  void AppendText(const std::string& text) {
    Frame& frame = frames_.back();
    if (frame.hasChild) return;
    Count(0, text.size());
    frame.node->data() += text;
  }

  void AddComment(const std::string& text) {
    Frame& frame = frames_.back();
    MarkChild(frame);
    Count(1, text.size());
    frame.node->push_back({kCommentKey, Tree(text)});
  }

  void Count(std::size_t nodes, std::size_t textBytes = 0) {
    held_ += nodes;
    heldBytes_ += textBytes;
    CheckRoom(0);
  }

  /// Refuses the document once what it holds, with `pending` bytes of a text being read, passes
  /// the ceiling.
  void CheckRoom(std::size_t pending) const {
    if (exceedsDocumentCeiling(held_, heldBytes_ + pending, nodeLimit_)) {
      throw Malformed{"the document holds more nodes at once than allowed"};
    }
  }

  /// Checks the room of a text as it grows, so that one long text is refused as it is read.
  void Grow(std::string& text, char c) const {
    text += c;
    if (text.size() % kTextCheckInterval == 0) CheckRoom(text.size());
  }

  void SkipSpace() {
    while (isSpace(input_.Peek())) input_.Skip();
  }

  template <class Predicate>
  std::string TakeWhile(Predicate accepts) {
    std::string text;
    for (char c = input_.Peek(); accepts(c); c = input_.Peek()) {
      Grow(text, c);
      input_.Skip();
    }
    return text;
  }

  /// The text up to `end`, which is skipped too.
  std::string ReadUntil(std::string_view end) {
    std::string text;
    while (!input_.Looking(end)) {
      const char c = input_.Peek();
      if (c == '\0') throw Malformed{"unexpected end of data"};
      Grow(text, c);
      input_.Skip();
    }
    input_.Skip(end.size());
    return text;
  }

  void SkipPast(std::string_view end) {
    while (!input_.Looking(end)) {
      if (input_.Peek() == '\0') throw Malformed{"unexpected end of data"};
      input_.Skip();
    }
    input_.Skip(end.size());
  }

  void SkipDoctype() {
    for (char c = input_.Peek(); c != '>'; c = input_.Peek()) {
      if (c == '\0') throw Malformed{"unexpected end of data"};
      input_.Skip();
      for (int brackets = c == '[' ? 1 : 0; brackets > 0; input_.Skip()) {
        const char inner = input_.Peek();
        if (inner == '\0') throw Malformed{"unexpected end of data"};
        if (inner == '[') ++brackets;
        if (inner == ']') --brackets;
      }
    }
    input_.Skip();
  }

  /// Text up to `stop` or the end, with its character and entity references expanded.
  std::string ReadText(char stop) {
    std::string text;
    for (char c = input_.Peek(); c != stop && c != '\0'; c = input_.Peek()) {
      if (c == '&' && ExpandReference(text)) continue;
      Grow(text, c);
      input_.Skip();
    }
    return text;
  }

  /// Expands the reference at the '&' ahead into `text`; false leaves an unknown one as it stands.
  bool ExpandReference(std::string& text) {
    static constexpr struct {
      std::string_view reference;
      char character;
    } kEntities[] = {
        {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&gt;", '>'}, {"&lt;", '<'}};
    for (const auto& entity : kEntities) {
      if (!input_.Looking(entity.reference)) continue;
      text += entity.character;
      input_.Skip(entity.reference.size());
      return true;
    }
    if (input_.Peek(1) != '#') return false;
    const bool hexadecimal = input_.Peek(2) == 'x';
    const unsigned long base = hexadecimal ? 16 : 10;
    input_.Skip(hexadecimal ? 3 : 2);
    unsigned long code = 0;
    for (unsigned digit = digitValue(input_.Peek()); digit != kNoDigit;
         digit = digitValue(input_.Peek())) {
      code = code * base + digit;
      input_.Skip();
    }
    appendUtf8(text, code);
    if (input_.Peek() != ';') throw Malformed{"expected ;"};
    input_.Skip();
    return true;
  }

  Input input_;
  const std::vector<Rule>& rules_;
  std::size_t nodeLimit_;
  const XmlRecordReader::NamesakeNotice& namesakeNotice_;
  Tree document_;
  std::vector<Frame> frames_;
  std::size_t held_ = 0;
  std::size_t heldBytes_ = 0;
};

}  // namespace

XmlRecordReader::XmlRecordReader(std::size_t nodeLimit) : nodeLimit_(nodeLimit) {}

void XmlRecordReader::OnRecord(std::vector<std::string> elementPath, Handler handler) {
  rules_.push_back({std::move(elementPath), std::move(handler)});
}

void XmlRecordReader::DropLaterNamesakes(NamesakeNotice notice) {
  namesakeNotice_ = std::move(notice);
}

std::optional<Tree> XmlRecordReader::Read(std::istream& input) {
  if (!input.good() || !input.rdbuf()) {
    logError("the XML stream cannot be read");
    return std::nullopt;
  }
  Parser<Rule> parser(*input.rdbuf(), rules_, nodeLimit_, namesakeNotice_);
  try {
    return parser.Run();
  } catch (const Malformed& error) {
    logError("XML document refused at byte ", parser.GetInput().Offset(), ":", error.reason);
  } catch (const std::exception& error) {
    logError("XML document cannot be read at byte ", parser.GetInput().Offset(), ":", error.what());
  }
  return std::nullopt;
}

}  // namespace quiltmere
