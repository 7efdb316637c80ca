#pragma once

#include "master/exchange/ElementText.h"

// Which element fills which field of a record. An element that a record has no field for is
// ignored.

namespace quiltmere::master::BlocksExchange {

void readField(const ElementText& text, Document& document);
void readField(const ElementText& text, SRS& system);
void readField(const ElementText& text, Block& block);
void readField(const ElementText& text, Photogroup& group);
void readField(const ElementText& text, Photo& photo);
void readField(const ElementText& text, ControlPoint& point);
void readField(const ElementText& text, TiePoint& point);
void readField(const ElementText& text, Measurement& measurement);

/// These two come to exist with their first value.
void readField(const ElementText& text, optional<Pose>& pose);
void readField(const ElementText& text, optional<ExifData>& exif);

}  // namespace quiltmere::master::BlocksExchange
