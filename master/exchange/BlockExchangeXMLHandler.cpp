#include "master/exchange/BlockExchangeXMLHandler.h"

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

constexpr double kFirstVersionWithPose = 2.0;
constexpr double kFirstVersionWithMetadata = 3.1;
constexpr double kDefaultAccuracy = 0.01;

/// A heading, with pitch and roll, overrules a matrix.
void applyHeading(boost::optional<BlocksExchange::Pose>& pose) {
  if (!pose || !pose->Heading || !pose->Pitch || !pose->Roll) return;
  pose->Rotation = core::rotationFromYawPitchRoll(
      core::toRadians(*pose->Heading), core::toRadians(*pose->Pitch), core::toRadians(*pose->Roll));
}

void fillMissingAccuracies(BlocksExchange::ControlPoint& point) {
  if (point.IsSurveyedHorizontally() && std::isnan(point.HorizontalAccuracy)) {
    point.HorizontalAccuracy = kDefaultAccuracy;
  }
  if (point.IsSurveyedVertically() && std::isnan(point.VerticalAccuracy)) {
    point.VerticalAccuracy = kDefaultAccuracy;
  }
}

}  // namespace

void BlockExchangeXMLHandler::startElement(const XMLCh*, const XMLCh* localName, const XMLCh*,
                                           const xercesc::Attributes& attributes) {
  DeliverText();
  const Element element = BlocksExchange::elementNamed(localName);
  const std::size_t statesBefore = states_.size();
  OpenChild(element, attributes);
  collectingText_ = states_.size() == statesBefore && !elements_.empty();
  elements_.push_back(element);
}

void BlockExchangeXMLHandler::characters(const XMLCh* text, XMLSize_t length) {
  if (collectingText_) text_.append(text, length);
}

void BlockExchangeXMLHandler::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
  DeliverText();
  elements_.pop_back();
  if (states_.size() > 1 && states_.back().depth == elements_.size()) {
    Commit(states_.back().state);
    states_.pop_back();
  }
}

void BlockExchangeXMLHandler::fatalError(const xercesc::SAXParseException& error) {
  failed_ = true;
  logError("Line:", error.getLineNumber(), ",Column:", error.getColumnNumber(),
           ",Error:", core::xmlToUtf8(error.getMessage()));
}

void BlockExchangeXMLHandler::OpenChild(Element name, const xercesc::Attributes& attributes) {
  using State = ReaderState;
  using E = Element;
  switch (states_.back().state) {
    case State::Idle:
      if (Opens(name, E::BlocksExchange, State::InBlocksExchange)) ReadVersion(attributes);
      break;
    case State::InBlocksExchange:
      Opens(name, E::SpatialReferenceSystems, State::InSpatialReferenceSystems);
      if (Opens(name, E::Block, State::InBlock)) document_.Blocks.emplace_back();
      break;
    case State::InSpatialReferenceSystems:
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
        vectorTarget_ = &(CurrentTiePoint().Color = Eigen::Vector3d(0, 0, 0)).get();
      }
      break;
    default:
      break;
  }
}

bool BlockExchangeXMLHandler::Opens(Element element, Element wanted, ReaderState state) {
  if (element != wanted) return false;
  states_.push_back({state, elements_.size()});
  return true;
}

void BlockExchangeXMLHandler::ReadVersion(const xercesc::Attributes& attributes) {
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    if (isElement(attributes.getQName(i), "version"))
      version_ = leadingReal(attributes.getValue(i)).value_or(0);
  }
  logDebug("Block Exchange Version:", version_);
}

void BlockExchangeXMLHandler::OpenChildOfPhoto(Element name) {
  Opens(name, Element::ExifData, ReaderState::InExifData);
  if (Opens(name, Element::Pose, ReaderState::InPose)) poseTarget_ = &slots_.pose;
  if (Opens(name, Element::AT, ReaderState::InPose)) poseTarget_ = &slots_.at;
  if (Opens(name, Element::Navigation, ReaderState::InPose)) poseTarget_ = &slots_.navigation;
}

template <class Point>
void BlockExchangeXMLHandler::OpenChildOfPoint(Element name, Point& point) {
  if (Opens(name, Element::Measurement, ReaderState::InMeasurement)) {
    currentMeasurement_ = &point.Measurements.emplace_back();
  } else if (Opens(name, Element::Position, ReaderState::InPosition)) {
    vectorTarget_ = &(point.Position = Eigen::Vector3d(0, 0, 0)).get();
  }
}

void BlockExchangeXMLHandler::DeliverText() {
  bool refused = false;
  if (!text_.empty())
    ReadField({elements_.back(), elements_[elements_.size() - 2], text_, refused});
  if (refused && !refusedNumber_) {
    // The document fails as a whole: the first such number names it, since a block may hold one
    // in each of its measurements.
    failed_ = refusedNumber_ = true;
    constexpr std::size_t kShownUnits = 64;
    logError("number out of range in the element ", BlocksExchange::nameOf(elements_.back()), ":",
             fromUtf16(std::u16string_view(text_).substr(0, kShownUnits)));
  }
  text_.clear();
  collectingText_ = false;
}

void BlockExchangeXMLHandler::ReadField(const ElementText& text) {
  using State = ReaderState;
  using E = Element;
  switch (states_.back().state) {
    case State::InBlocksExchange:
      return readField(text, document_);
    case State::InSRS:
      return readField(text, currentSRS_);
    case State::InBlock:
      return readField(text, CurrentBlock());
    case State::InPhotogroup:
      return readField(text, CurrentBlock().Photogroups.back());
    case State::InPhoto:
      return readField(text, slots_.photo);
    case State::InPose:
      return readField(text, *poseTarget_);
    case State::InMetadata:
      return readField(text, slots_.metadata);
    case State::InExifData:
      return readField(text, slots_.photo.ExifData);
    case State::InControlPoints:
      return text.Take(E::SRSId, CurrentBlock().ControlPoints->SRSId);
    case State::InControlPoint:
      return readField(text, CurrentControlPoint());
    case State::InTiePoints:
      return text.Take(E::SRSId, CurrentBlock().TiePoints->SRSId);
    case State::InTiePoint:
      return readField(text, CurrentTiePoint());
    case State::InPosition:
      return text.TakeCoefficient({E::x, E::y, E::z}, *vectorTarget_);
    case State::InColor:
      return text.TakeCoefficient({E::Red, E::Green, E::Blue}, *vectorTarget_);
    case State::InMeasurement:
      return readField(text, *currentMeasurement_);
    default:
      return;
  }
}

void BlockExchangeXMLHandler::Commit(ReaderState state) {
  switch (state) {
    case ReaderState::InSRS:
      return document_.AddSRS(currentSRS_);
    case ReaderState::InPhoto:
      return CommitPhoto();
    case ReaderState::InPose:
      return applyHeading(*poseTarget_);
    case ReaderState::InMetadata:
      return applyHeading(slots_.metadata);
    case ReaderState::InControlPoint:
      return fillMissingAccuracies(CurrentControlPoint());
    case ReaderState::InTiePoint:
      return CommitTiePoint();
    default:
      return;
  }
}

void BlockExchangeXMLHandler::CommitPhoto() {
  BlocksExchange::Photo& photo = slots_.photo;
  if (version_ >= kFirstVersionWithPose) {
    photo.Pose = slots_.pose;
  } else {
    photo.Pose = slots_.at ? slots_.at : slots_.navigation;
  }
  if (version_ >= kFirstVersionWithMetadata) photo.PoseMetadata = slots_.metadata;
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
  streamedTiePoint_ = {};
  streamedTiePoint_.Measurements = std::move(measurements);
}

void BlockExchangeXMLHandler::CommitTiePoint() {
  if (sink_) return sink_->Take(streamedTiePoint_, document_.Blocks.size() - 1);
  CurrentTiePoint().Measurements.shrink_to_fit();
}

BlocksExchange::ControlPoint& BlockExchangeXMLHandler::CurrentControlPoint() {
  return CurrentBlock().ControlPoints->Points.back();
}

BlocksExchange::TiePoint& BlockExchangeXMLHandler::CurrentTiePoint() {
  return sink_ ? streamedTiePoint_ : CurrentBlock().TiePoints->Points.back();
}

}  // namespace quiltmere::master
