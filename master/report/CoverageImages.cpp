/*
 * Draws the counts of a coverage grid as a colour map and a matching legend. drawCoverage finds
 * the least and greatest count other than zero and builds one ramp from them, which both pictures
 * share so that their colours agree. Both get the same side margins and so the same width.
 */
#include "master/report/CoverageImages.h"

#include <set>

#include <opencv2/imgproc.hpp>

#include "foundation/text/Log.h"
#include "master/report/ColorRamp.h"

namespace quiltmere::master {
namespace {

constexpr int kMargin = 30;
constexpr int kLegendHeight = 72;
constexpr int kBarHeight = 36;
constexpr int kLabelBaseline = 50;
constexpr int kLabelOffset = 20;
constexpr double kLabelScale = 0.5;
constexpr RgbPixel kWhite(255, 255, 255);

RgbImage blankImage(int columns, int rows) { return {columns + 2 * kMargin, rows, true, kWhite}; }

RgbImage drawMap(const Raster<std::int32_t>& counts, const ColorRamp& ramp, int highest) {
  // Indexed by the count itself, with 0 as white, so counts must lie from 0 to `highest`. Each
  // colour is worked out once, not again for each cell.
  std::vector<RgbPixel> colorOfCount = {kWhite};
  for (int count = 1; count <= highest; ++count) colorOfCount.push_back(ColorAt(ramp, count));
  RgbImage image = blankImage(counts.width(), counts.height());
  for (int row = 0; row < counts.height(); ++row) {
    for (int column = 0; column < counts.width(); ++column) {
      image(kMargin + column, row) = colorOfCount[counts(column, row)];
    }
  }
  return image;
}

RgbImage drawLegend(int columns, const ColorRamp& ramp) {
  const double lowest = ramp.front().value;
  const double highest = ramp.back().value;
  RgbImage image = blankImage(columns, kLegendHeight);
  for (int column = 0; column < columns - 1; ++column) {
    const double share = static_cast<double>(column) / columns;
    const RgbPixel color = ColorAt(ramp, (1 - share) * lowest + share * highest);
    for (int row = 0; row < kBarHeight; ++row) image(kMargin + column, row) = color;
  }

  logDebug("convert to opencv mat and draw text");
  // Black is the same in OpenCV's order of channels, so it can draw straight into our pixels.
  cv::Mat canvas(image.height(), image.width(), CV_8UC3, image.pixels());
  for (const ColorRampEntry& entry : ramp) {
    // For a ramp from 1 to 7 over 1024 columns, the entry 2.5 falls at 1024 * 1.5 / 6 = 256. Its
    // text starts at 276, ten pixels left of its place in the bar at 286, and reads 2, as the cast
    // drops the fraction.
    const int x = static_cast<int>(columns * (entry.value - lowest) / (highest - lowest));
    cv::putText(canvas, std::to_string(static_cast<int>(entry.value)),
                {x + kLabelOffset, kLabelBaseline}, cv::FONT_HERSHEY_TRIPLEX, kLabelScale,
                cv::Scalar::all(0));
  }
  return image;
}

}  // namespace

std::optional<CoverageImages> drawCoverage(const Raster<std::int32_t>& counts) {
  std::set<std::int32_t> seen(counts.pixels(), counts.pixels() + counts.pixelCount());
  // Unseen cells must not stretch the scale: counts of 0, 2 and 5 give a ramp that starts at 2.
  seen.erase(0);
  if (seen.empty()) return std::nullopt;
  const ColorRamp ramp = BuildColorRamp(*seen.begin(), *seen.rbegin());
  CoverageImages images;
  images.coverageImage = drawMap(counts, ramp, *seen.rbegin());
  logDebug("Set coverage scale image color");
  images.coverageLegendImage = drawLegend(counts.width(), ramp);
  return images;
}

}  // namespace quiltmere::master
