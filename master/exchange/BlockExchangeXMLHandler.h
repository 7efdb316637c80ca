#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "master/exchange/ElementText.h"

namespace quiltmere::master {

/// Builds the records of a BlocksExchange document from the parser's events, in one pass.
///
/// An element that holds a record opens a state. An unknown element opens none, so what lies inside
/// it is read as if it lay directly in the nearest known one.
class BlockExchangeXMLHandler : public xercesc::DefaultHandler {
 public:
  /// With a `sink`, the tie points go there as they end, and their lists in the document stay
  /// empty. They are then read on a thread of their own, and reach the sink there, in the order
  /// of the document; `Finish` waits for the last of them.
  explicit BlockExchangeXMLHandler(BlocksExchange::Document& document,
                                   BlocksExchange::TiePointSink* sink = nullptr);
  ~BlockExchangeXMLHandler() override;

  /// Once the parser has returned, or failed.
  void Finish();
  bool HasFailed() const { return outcome_.failed; }

  void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName,
                    const xercesc::Attributes& attributes) override;
  void characters(const XMLCh* text, XMLSize_t length) override;
  void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName) override;
  void fatalError(const xercesc::SAXParseException& error) override;

 private:
  enum class ReaderState {
    Idle,
    InBlocksExchange,
    InSpatialReferenceSystems,
    InSRS,
    InBlock,
    InPhotogroups,
    InPhotogroup,
    InPhoto,
    InPose,
    InMetadata,
    InExifData,
    InControlPoints,
    InControlPoint,
    InTiePoints,
    InTiePoint,
    InPosition,
    InMeasurement,
    InColor,
  };

  struct OpenState {
    ReaderState state;
    /// How many elements enclose the one that opened it.
    std::size_t depth;
  };

  using OptionalPose = boost::optional<BlocksExchange::Pose>;

  /// A photo and the poses that it offers. The document's version chooses among them.
  struct PhotoSlots {
    BlocksExchange::Photo currentPhoto;
    OptionalPose poseSlot;
    OptionalPose metadataSlot;
    OptionalPose atSlot;
    OptionalPose navigationSlot;
  };

  /// What the handler of a document and that of its tie points share.
  struct Outcome {
    std::atomic<bool> failed{false};
    std::mutex mutex;
    /// Whether a number has been refused, which only the first such number tells.
    bool refusedNumber = false;
  };

  class TiePointThread;

  static constexpr double kCurrentVersion = 3.2;

  using Element = BlocksExchange::Element;

  /// Reads the tie points that `thread` records, beginning inside a block's list of them.
  BlockExchangeXMLHandler(BlocksExchange::Document& document, BlocksExchange::TiePointSink& sink,
                          Outcome& outcome);

  void StartElement(Element element, const xercesc::Attributes* attributes);
  void EndElement();
  bool StartsStreamedTiePoint(Element element);
  void OpenChild(Element element, const xercesc::Attributes* attributes);
  bool Opens(Element element, Element wanted, ReaderState state);
  void ReadVersion(const xercesc::Attributes* attributes);
  void OpenChildOfPhoto(Element element);
  template <class Point>
  void OpenChildOfPoint(Element element, Point& point);
  void DeliverText();
  void ReadField(const ElementText& text);
  void Commit(ReaderState state);
  void CommitPhoto();
  void OpenTiePoint();
  void CommitTiePoint();

  BlocksExchange::Block& CurrentBlock() { return document_.Blocks.back(); }
  BlocksExchange::ControlPoint& CurrentControlPoint();
  BlocksExchange::TiePoint& CurrentTiePoint();

  BlocksExchange::Document& document_;
  BlocksExchange::TiePointSink* sink_;
  double version_ = kCurrentVersion;
  Outcome ownOutcome_;
  Outcome& outcome_ = ownOutcome_;
  /// Made at the first tie point that goes to the sink.
  std::unique_ptr<TiePointThread> tiePointThread_;

  std::vector<OpenState> stateStack_ = {{ReaderState::Idle, 0}};
  /// The open elements, the innermost last.
  std::vector<Element> nameStack_;
  /// The text of the innermost element, which the parser hands over in pieces. It ends with the
  /// element's first child.
  std::u16string text_;
  bool collectingText_ = false;

  BlocksExchange::SRS currentSRS_;
  PhotoSlots slots_;
  /// The tie point that is being read for the sink.
  BlocksExchange::TiePoint streamedTiePoint_;
  OptionalPose* poseTarget_ = nullptr;
  /// The position and the colour that are being read.
  Eigen::Vector3d* positionTarget_ = nullptr;
  Eigen::Vector3d* colorTarget_ = nullptr;
  BlocksExchange::Measurement* currentMeasurement_ = nullptr;
};

}  // namespace quiltmere::master
