#pragma once

#include <boost/filesystem/path.hpp>

/// Writes a BlocksExchange document of a small synthetic drone flight over the lake shore at
/// Lausanne: 12 nadir photos, tie points on the ground with their colours, and five control points
/// (one of them a check point) in WGS 84. The photos themselves are not written. False when the
/// file cannot be written.
bool writeSyntheticFlight(const boost::filesystem::path& file);
