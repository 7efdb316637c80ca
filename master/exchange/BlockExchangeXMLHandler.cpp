/*
 * Turns the parser's events into records with two stacks, one of the open elements and one of the
 * states that record-holding elements open. Text is gathered for an element that opens no state,
 * and goes to the record of the innermost state once a child starts or the element ends; the end
 * of a record's element commits it. With a sink, the events of a tie point bypass both stacks:
 * they are recorded in lots and replayed by a second handler, at first on the parser's thread and
 * later on a worker. The two handlers share the outcome, and Finish has to be called before that
 * is final.
 */
#include "master/exchange/BlockExchangeXMLHandler.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>

#include "core/geodesy/Angles.h"
#include "core/geodesy/Rotations.h"
#include "core/xml/XercesManager.h"
#include "foundation/text/Encoding.h"
#include "foundation/text/Log.h"
#include "master/exchange/RecordFields.h"

namespace quiltmere::master {
namespace {

// Below 2.0 a photo's pose comes from its AT or Navigation element, and from 2.0 on from Pose
// alone. A document without a version counts as 3.2 and so passes both limits.
constexpr double kFirstVersionWithPose = 2.0;
constexpr double kFirstVersionWithMetadata = 3.1;
constexpr double kDefaultAccuracy = 0.01;
/// The parser's thread hands the events of this many tie points on at a time, at most this many
/// lots ahead of their reader.
constexpr std::size_t kTiePointsPerLot = 1024;
// With a full lot in recording_, two waiting and one being read, no more than four lots, or 4096
// tie points, are held at a time, however large the document is.
constexpr std::size_t kLotsAhead = 2;
/// The parser's thread reads this many lots itself: a thread of their own would only keep a small
/// document waiting on a computer whose cores are busy.
constexpr std::size_t kLotsReadInPlace = 16;

/// A heading, with pitch and roll, overrules a matrix.
void applyHeading(boost::optional<BlocksExchange::Pose>& pose) {
  // One angle missing is enough to leave the rotation as it was, so a pose with only a heading
  // keeps what its matrix gave.
  if (!pose || !pose->Heading || !pose->Pitch || !pose->Roll) return;
  pose->Rotation = core::rotationFromYawPitchRoll(
      core::toRadians(*pose->Heading), core::toRadians(*pose->Pitch), core::toRadians(*pose->Roll));
}

// NaN stands for an accuracy that was not given; one that was read is kept. This runs at the end
// of the point's element, so an accuracy that comes last in it is not taken for missing.
void fillMissingAccuracies(BlocksExchange::ControlPoint& point) {
  if (point.IsSurveyedHorizontally() && std::isnan(point.HorizontalAccuracy)) {
    point.HorizontalAccuracy = kDefaultAccuracy;
  }
  if (point.IsSurveyedVertically() && std::isnan(point.VerticalAccuracy)) {
    point.VerticalAccuracy = kDefaultAccuracy;
  }
}

/// Hands the tie points on to another sink, under the number of the block they belong to.
class BlockSink : public BlocksExchange::TiePointSink {
 public:
  explicit BlockSink(BlocksExchange::TiePointSink& sink) : sink_(sink) {}
  void SetBlock(std::size_t block) { block_ = block; }
  // The block number that arrives here is left out: the replaying handler's document holds a
  // single block, so it would report 0 for each tie point, whichever block of the real document it
  // came from.
  void Take(const BlocksExchange::TiePoint& point, std::size_t) override {
    sink_.Take(point, block_);
  }

 private:
  BlocksExchange::TiePointSink& sink_;
  std::size_t block_ = 0;
};

}  // namespace

/// Reads the tie points of a document on a thread of its own, from the parser's events that the
/// parser's thread records for it: most of a document is tie points, and the parser's thread then
/// spends its time on the text alone. A tie point's elements open no state outside it, so it is
/// read alike wherever it is read.
class BlockExchangeXMLHandler::TiePointThread {
 public:
  TiePointThread(BlocksExchange::TiePointSink& sink, Outcome& outcome)
      : blockSink_(sink), reader_(document_, blockSink_, outcome), outcome_(outcome) {}

  // The lots still held are read before the stop is asked for. The flag is set under the mutex,
  // since otherwise Run could test it just before and then sleep through the notification. A small
  // document never started the thread, hence the test before the join.
  ~TiePointThread() {
    Finish();
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // depth_ counts the recorded elements that are open, the tie point's own included. For a
  // Position with an x in it, it goes 1, 2, 3 and back to 0. The parser's thread alone uses it, so
  // it needs no lock.
  bool IsRecording() const { return depth_ > 0; }

  /// At the start of a tie point's element.
  void Begin(std::size_t block) {
    recording_.events.push_back({Kind::TiePoint, 0, block});
    depth_ = 1;
  }

  void Start(const XMLCh* name) {
    Record(Kind::Start, name, std::char_traits<XMLCh>::length(name));
    ++depth_;
  }

  void Text(const XMLCh* text, XMLSize_t length) { Record(Kind::Text, text, length); }

  // A lot is full only when a tie point ends, so that a tie point is not split between two lots.
  void End() {
    recording_.events.push_back({Kind::End, 0, 0});
    if (--depth_ == 0 && ++recording_.tiePoints == kTiePointsPerLot) HandOn();
  }

  /// Waits until every tie point recorded so far has been read.
  void Finish() {
    // After a fault this lot may end in the middle of a tie point. Its end is then missing, so it
    // is never committed and does not reach the sink.
    if (!recording_.events.empty()) HandOn();
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since the lot being read has already left it; busy_ stands for
    // that one.
    changed_.wait(lock, [&] { return waiting_.empty() && !busy_; });
  }

 private:
  enum class Kind : std::uint8_t { TiePoint, Start, Text, End };

  struct Event {
    Kind kind;
    std::uint32_t size;
    /// Of the characters, or of the block for `TiePoint`.
    std::size_t first;
  };

  struct Lot {
    std::vector<Event> events;
    std::u16string characters;
    std::size_t tiePoints = 0;
  };

  // Clearing keeps the memory, so a lot that is used again seldom has to allocate.
  static void Clear(Lot& lot) {
    lot.events.clear();
    lot.characters.clear();
    lot.tiePoints = 0;
  }

  // The characters are copied because the parser's buffer is good only during the event. The event
  // keeps an offset and not a pointer, as the string may move when it grows.
  void Record(Kind kind, const XMLCh* text, std::size_t size) {
    recording_.events.push_back(
        {kind, static_cast<std::uint32_t>(size), recording_.characters.size()});
    recording_.characters.append(text, size);
  }

  void HandOn() {
    // The first 16 lots, or 16384 tie points when they are full, are read here. Once this count is
    // reached no lot is read in place again, so reader_ is never used by the parser's thread and
    // the worker at once, and the tie points keep their order.
    if (lotsReadInPlace_ < kLotsReadInPlace) {
      ++lotsReadInPlace_;
      Read(recording_);
      Clear(recording_);
      return;
    }
    {
      std::unique_lock lock(mutex_);
      // Holds the parser's thread back while the reader is two lots behind, which bounds the
      // memory.
      changed_.wait(lock, [&] { return waiting_.size() < kLotsAhead; });
      waiting_.push_back(std::move(recording_));
      // recording_ has been moved from and must be replaced before the next event. A lot that the
      // worker has cleared serves again with its memory.
      if (!spare_.empty()) {
        recording_ = std::move(spare_.back());
        spare_.pop_back();
      } else {
        recording_ = {};
      }
      // Started under the lock, so that Run can take the mutex only after this scope and then
      // finds the lot waiting.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
      // Reached with an empty queue only when stopping, so a stop does not drop lots that wait.
      if (waiting_.empty()) return;
      Lot lot = std::move(waiting_.front());
      waiting_.pop_front();
      // Set under the same lock as the removal above; otherwise Finish could see an empty queue
      // and an idle thread while this lot is still unread.
      busy_ = true;
      lock.unlock();
      // There is room in the queue now, so HandOn may go on while this lot is read without the
      // lock.
      changed_.notify_all();
      Read(lot);
      Clear(lot);
      lock.lock();
      spare_.push_back(std::move(lot));
      busy_ = false;
      changed_.notify_all();
    }
  }

  /// No exception leaves the thread: one fails the document.
  void Read(const Lot& lot) {
    // An exception drops the rest of this lot and marks the document as failed. The thread still
    // takes the later lots, so that neither HandOn nor Finish waits for ever.
    try {
      for (const Event& event : lot.events) {
        const XMLCh* text = lot.characters.data() + event.first;
        switch (event.kind) {
          case Kind::TiePoint:
            blockSink_.SetBlock(event.first);
            // Between tie points the reader stands in InTiePoints, so this opens a tie point's
            // state. Attributes are needed for the version alone, which no element in here
            // carries.
            reader_.StartElement(Element::TiePoint, nullptr);
            break;
          case Kind::Start:
            // The same order as in startElement and endElement: the text belongs to the element on
            // top of the name stack, so it is delivered before that stack changes.
            reader_.DeliverText();
            reader_.StartElement(BlocksExchange::elementNamed({text, event.size}), nullptr);
            break;
          case Kind::Text:
            // The reader gets no startElement calls and so makes no thread of its own; its
            // characters gathers the text directly.
            reader_.characters(text, event.size);
            break;
          case Kind::End:
            reader_.DeliverText();
            reader_.EndElement();
            break;
        }
      }
    } catch (const std::exception& error) {
      outcome_.failed = true;
      logError("tie points not read:", error.what());
    } catch (...) {
      outcome_.failed = true;
      logError("tie points not read");
    }
  }

  // The order of these three matters: the reader's constructor adds a block to document_ and keeps
  // a reference to blockSink_, so both must exist before it and outlive it.
  BlocksExchange::Document document_;
  BlockSink blockSink_;
  BlockExchangeXMLHandler reader_;
  Outcome& outcome_;
  Lot recording_;
  std::size_t depth_ = 0;
  std::size_t lotsReadInPlace_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Lot> waiting_;
  std::vector<Lot> spare_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

BlockExchangeXMLHandler::BlockExchangeXMLHandler(BlocksExchange::Document& document,
                                                 BlocksExchange::TiePointSink* sink)
    : document_(document), sink_(sink) {}

BlockExchangeXMLHandler::BlockExchangeXMLHandler(BlocksExchange::Document& document,
                                                 BlocksExchange::TiePointSink& sink,
                                                 Outcome& outcome)
    : document_(document), sink_(&sink), outcome_(outcome) {
  engaged(document_.Blocks.emplace_back().TiePoints);
  // Stands as if the three enclosing elements had just been opened, at depths 0, 1 and 2. A tie
  // point then opens at depth 3, and its end takes the stack back to InTiePoints but no further.
  stateStack_ = {{ReaderState::Idle, 0},
                 {ReaderState::InBlocksExchange, 0},
                 {ReaderState::InBlock, 1},
                 {ReaderState::InTiePoints, 2}};
  nameStack_ = {Element::BlocksExchange, Element::Block, Element::TiePoints};
}

// Defined here because the unique_ptr needs the complete TiePointThread to delete it.
BlockExchangeXMLHandler::~BlockExchangeXMLHandler() = default;

void BlockExchangeXMLHandler::Finish() {
  if (tiePointThread_) tiePointThread_->Finish();
}

void BlockExchangeXMLHandler::startElement(const XMLCh*, const XMLCh* localName, const XMLCh*,
                                           const xercesc::Attributes& attributes) {
  if (tiePointThread_ && tiePointThread_->IsRecording()) return tiePointThread_->Start(localName);
  DeliverText();
  const Element element = BlocksExchange::elementNamed(localName);
  // A tie point that is recorded goes onto neither stack. Its end goes to the recording as well,
  // so the stacks stay balanced and remain at TiePoints.
  if (!StartsStreamedTiePoint(element)) StartElement(element, &attributes);
}

void BlockExchangeXMLHandler::characters(const XMLCh* text, XMLSize_t length) {
  if (tiePointThread_ && tiePointThread_->IsRecording()) return tiePointThread_->Text(text, length);
  if (collectingText_) text_.append(text, length);
}

void BlockExchangeXMLHandler::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
  if (tiePointThread_ && tiePointThread_->IsRecording()) return tiePointThread_->End();
  // Must come before EndElement, which takes away the name that the text belongs to.
  DeliverText();
  EndElement();
}

// Does not throw, so the parse can return as if all had gone well; the caller has to ask
// HasFailed.
void BlockExchangeXMLHandler::fatalError(const xercesc::SAXParseException& error) {
  // The tie points before the fault are read first, and so may tell of their numbers first.
  Finish();
  outcome_.failed = true;
  logError("Line:", error.getLineNumber(), ",Column:", error.getColumnNumber(),
           ",Error:", core::xmlToUtf8(error.getMessage()));
}

void BlockExchangeXMLHandler::StartElement(Element element, const xercesc::Attributes* attributes) {
  const std::size_t statesBefore = stateStack_.size();
  // Comes before the name is pushed, so that Opens records the number of enclosing elements
  // without this one.
  OpenChild(element, attributes);
  // An element that opened a state holds no text of its own. The root is left out because
  // DeliverText also needs the name of a parent.
  collectingText_ = stateStack_.size() == statesBefore && !nameStack_.empty();
  nameStack_.push_back(element);
}

void BlockExchangeXMLHandler::EndElement() {
  nameStack_.pop_back();
  // A state ends with the element at whose depth it began. With Photogroups inside an unknown
  // element inside Block, it has depth 3: its own end leaves three names and closes it, while the
  // unknown element's end leaves two and closes nothing, as Block has depth 1. The bottom state
  // stays: Idle has depth 0 too, and the end of an unknown root would otherwise remove it.
  if (stateStack_.size() > 1 && stateStack_.back().depth == nameStack_.size()) {
    Commit(stateStack_.back().state);
    stateStack_.pop_back();
  }
}

bool BlockExchangeXMLHandler::StartsStreamedTiePoint(Element element) {
  if (!sink_ || stateStack_.back().state != ReaderState::InTiePoints ||
      element != Element::TiePoint) {
    return false;
  }
  // The document's list is made even though its points go to the sink, since the SRSId of the list
  // is still kept there.
  engaged(CurrentBlock().TiePoints);
  if (!tiePointThread_) tiePointThread_ = std::make_unique<TiePointThread>(*sink_, outcome_);
  tiePointThread_->Begin(document_.Blocks.size() - 1);
  return true;
}

void BlockExchangeXMLHandler::OpenChild(Element name, const xercesc::Attributes* attributes) {
  using State = ReaderState;
  using E = Element;
  // The state is looked up once, before Opens pushes another. The calls in a case want different
  // names, so an element opens at most one state.
  switch (stateStack_.back().state) {
    case State::Idle:
      if (Opens(name, E::BlocksExchange, State::InBlocksExchange)) ReadVersion(attributes);
      break;
    case State::InBlocksExchange:
      Opens(name, E::SpatialReferenceSystems, State::InSpatialReferenceSystems);
      if (Opens(name, E::Block, State::InBlock)) document_.Blocks.emplace_back();
      break;
    case State::InSpatialReferenceSystems:
      // Reset at the start, so that a field this system leaves out does not keep the value of the
      // one before; the slots of a photo are reset below for the same reason.
      if (Opens(name, E::SRS, State::InSRS)) currentSRS_ = {};
      break;
    case State::InBlock:
      Opens(name, E::Photogroups, State::InPhotogroups);
      Opens(name, E::ControlPoints, State::InControlPoints);
      Opens(name, E::TiePoints, State::InTiePoints);
      break;
    case State::InPhotogroups:
      if (Opens(name, E::Photogroup, State::InPhotogroup))
        CurrentBlock().Photogroups.emplace_back();
      break;
    case State::InPhotogroup:
      if (Opens(name, E::Photo, State::InPhoto)) slots_ = {};
      break;
    case State::InPhoto:
      OpenChildOfPhoto(name);
      break;
    case State::InPose:
      Opens(name, E::Metadata, State::InMetadata);
      break;
    case State::InControlPoints: {
      // Each child of the list passes here before its text is delivered, so ReadField may rely on
      // the list being there when it stores an SRSId. The list of tie points is made in the same
      // way.
      auto& points = engaged(CurrentBlock().ControlPoints).Points;
      if (Opens(name, E::ControlPoint, State::InControlPoint)) points.emplace_back();
      break;
    }
    case State::InControlPoint:
      OpenChildOfPoint(name, CurrentControlPoint());
      break;
    case State::InTiePoints: {
      engaged(CurrentBlock().TiePoints);
      if (Opens(name, E::TiePoint, State::InTiePoint)) OpenTiePoint();
      break;
    }
    case State::InTiePoint:
      OpenChildOfPoint(name, CurrentTiePoint());
      if (Opens(name, E::Color, State::InColor)) {
        colorTarget_ = &(CurrentTiePoint().Color = Eigen::Vector3d(0, 0, 0)).get();
      }
      break;
    default:
      break;
  }
}

bool BlockExchangeXMLHandler::Opens(Element element, Element wanted, ReaderState state) {
  if (element != wanted) return false;
  stateStack_.push_back({state, nameStack_.size()});
  return true;
}

// Without the attribute the version stays at 3.2. One that cannot be read as a number becomes 0,
// and the photos then take their poses as in the oldest documents.
void BlockExchangeXMLHandler::ReadVersion(const xercesc::Attributes* attributes) {
  for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
    if (isElement(attributes->getQName(i), "version"))
      version_ = leadingReal(attributes->getValue(i)).value_or(0);
  }
  logDebug("Block Exchange Version:", version_);
}

// The three kinds of pose share a state and differ only in the slot they fill. Metadata inside a
// pose has a slot of its own, so poseTarget_ still holds for the fields that follow it.
void BlockExchangeXMLHandler::OpenChildOfPhoto(Element name) {
  Opens(name, Element::ExifData, ReaderState::InExifData);
  if (Opens(name, Element::Pose, ReaderState::InPose)) poseTarget_ = &slots_.poseSlot;
  if (Opens(name, Element::AT, ReaderState::InPose)) poseTarget_ = &slots_.atSlot;
  if (Opens(name, Element::Navigation, ReaderState::InPose)) poseTarget_ = &slots_.navigationSlot;
}

template <class Point>
void BlockExchangeXMLHandler::OpenChildOfPoint(Element name, Point& point) {
  if (Opens(name, Element::Measurement, ReaderState::InMeasurement)) {
    // The pointer holds until the next measurement is added, which may move the list but also sets
    // the pointer anew.
    currentMeasurement_ = &point.Measurements.emplace_back();
  } else if (Opens(name, Element::Position, ReaderState::InPosition)) {
    // Starts from zero, so a coordinate that the document leaves out is 0.
    positionTarget_ = &(point.Position = Eigen::Vector3d(0, 0, 0)).get();
  }
}

void BlockExchangeXMLHandler::DeliverText() {
  bool refused = false;
  if (!text_.empty())
    ReadField({nameStack_.back(), nameStack_[nameStack_.size() - 2], text_, refused});
  if (refused) {
    // The tie points before this one are read first, so that the first number tells.
    Finish();
    outcome_.failed = true;
    // The document fails as a whole: the first such number names it, since a block may hold one
    // in each of its measurements.
    const std::lock_guard lock(outcome_.mutex);
    if (!outcome_.refusedNumber) {
      outcome_.refusedNumber = true;
      constexpr std::size_t kShownUnits = 64;
      logError("number out of range in the element ", BlocksExchange::nameOf(nameStack_.back()),
               ":", fromUtf16(std::u16string_view(text_).substr(0, kShownUnits)));
    }
  }
  text_.clear();
  collectingText_ = false;
}

void BlockExchangeXMLHandler::ReadField(const ElementText& text) {
  using State = ReaderState;
  using E = Element;
  switch (stateStack_.back().state) {
    case State::InBlocksExchange:
      return readField(text, document_);
    case State::InSRS:
      return readField(text, currentSRS_);
    case State::InBlock:
      return readField(text, CurrentBlock());
    case State::InPhotogroup:
      return readField(text, CurrentBlock().Photogroups.back());
    case State::InPhoto:
      return readField(text, slots_.currentPhoto);
    case State::InPose:
      return readField(text, *poseTarget_);
    case State::InMetadata:
      return readField(text, slots_.metadataSlot);
    case State::InExifData:
      return readField(text, slots_.currentPhoto.ExifData);
    case State::InControlPoints:
      return text.Take(E::SRSId, CurrentBlock().ControlPoints->SRSId);
    case State::InControlPoint:
      return readField(text, CurrentControlPoint());
    case State::InTiePoints:
      return text.Take(E::SRSId, CurrentBlock().TiePoints->SRSId);
    case State::InTiePoint:
      return readField(text, CurrentTiePoint());
    case State::InPosition:
      return text.TakeCoefficient({E::x, E::y, E::z}, *positionTarget_);
    case State::InColor:
      return text.TakeCoefficient({E::Red, E::Green, E::Blue}, *colorTarget_);
    case State::InMeasurement:
      return readField(text, *currentMeasurement_);
    default:
      return;
  }
}

// Called before the state is popped, while the record and poseTarget_ are still current. The
// angles are applied only now, because a matrix may come after them.
void BlockExchangeXMLHandler::Commit(ReaderState state) {
  switch (state) {
    case ReaderState::InSRS:
      return document_.AddSRS(currentSRS_);
    case ReaderState::InPhoto:
      return CommitPhoto();
    case ReaderState::InPose:
      return applyHeading(*poseTarget_);
    case ReaderState::InMetadata:
      return applyHeading(slots_.metadataSlot);
    case ReaderState::InControlPoint:
      return fillMissingAccuracies(CurrentControlPoint());
    case ReaderState::InTiePoint:
      return CommitTiePoint();
    default:
      return;
  }
}

void BlockExchangeXMLHandler::CommitPhoto() {
  BlocksExchange::Photo& photo = slots_.currentPhoto;
  // Version 1.0 takes AT, or Navigation when there is no AT. Version 3.0 takes Pose without its
  // metadata, and 3.1 takes both.
  if (version_ >= kFirstVersionWithPose) {
    photo.Pose = slots_.poseSlot;
  } else {
    photo.Pose = slots_.atSlot ? slots_.atSlot : slots_.navigationSlot;
  }
  if (version_ >= kFirstVersionWithMetadata) photo.PoseMetadata = slots_.metadataSlot;
  CurrentBlock().Photogroups.back().Photos.push_back(std::move(photo));
}

void BlockExchangeXMLHandler::OpenTiePoint() {
  if (!sink_) {
    CurrentBlock().TiePoints->Points.emplace_back();
    return;
  }
  // Keeps the memory of the measurements, which most tie points need as much of.
  std::vector<BlocksExchange::Measurement> measurements = std::move(streamedTiePoint_.Measurements);
  measurements.clear();
  // This assignment would give up the list's memory, so the list is moved out before it and back
  // after.
  streamedTiePoint_ = {};
  streamedTiePoint_.Measurements = std::move(measurements);
}

void BlockExchangeXMLHandler::CommitTiePoint() {
  // The sink gets a reference to a record that the next tie point overwrites, so it must copy what
  // it keeps.
  if (sink_) return sink_->Take(streamedTiePoint_, document_.Blocks.size() - 1);
  // A list that grows one by one may have room for more than it holds, which adds up over the many
  // tie points of a document.
  CurrentTiePoint().Measurements.shrink_to_fit();
}

BlocksExchange::ControlPoint& BlockExchangeXMLHandler::CurrentControlPoint() {
  return CurrentBlock().ControlPoints->Points.back();
}

BlocksExchange::TiePoint& BlockExchangeXMLHandler::CurrentTiePoint() {
  return sink_ ? streamedTiePoint_ : CurrentBlock().TiePoints->Points.back();
}

}  // namespace quiltmere::master
