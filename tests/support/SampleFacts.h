#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

// The facts of expected.json are all optional: a sample is checked on the facts that it has, so
// that the tests run on any folder of files described in that form.

namespace quiltmere::test {

/// What other tools found in a sample file.
using Facts = rapidjson::Value;

/// Calls `check(path, facts)` for each sample in the folder whose name begins with `folder`; skips
/// the test when there is none.
template <class Check>
void forEachSample(std::string_view folder, const Check& check) {
  rapidjson::Document expected;
  expected.Parse<rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag>(
      readBytes(samplesFolder() / "expected.json").c_str());
  const Facts* const files =
      expected.IsObject() ? rapidjson::Pointer("/files").Get(expected) : nullptr;
  ASSERT_TRUE(files && files->IsObject()) << "expected.json holds no object \"files\"";
  int checked = 0;
  for (const auto& [name, facts] : files->GetObject()) {
    if (std::string_view(name.GetString()).substr(0, folder.size()) != folder) continue;
    // A folder may hold only some of the files that its facts describe.
    const boost::filesystem::path file = samplesFolder() / name.GetString();
    boost::system::error_code error;
    if (!boost::filesystem::exists(file, error)) continue;
    SCOPED_TRACE(name.GetString());
    check(file, facts);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "expected.json describes no sample in " << folder;
}

/// Calls `check(path)` for each BlocksExchange document in the samples' folder "blocks", in the
/// order of their names; skips the test when there is none. expected.json says nothing of these
/// documents, so a test takes its figures from each document itself.
template <class Check>
void forEachBlockDocument(const Check& check) {
  std::vector<boost::filesystem::path> documents;
  boost::system::error_code error;
  for (boost::filesystem::directory_iterator entry(samplesFolder() / "blocks", error), end;
       !error && entry != end; entry.increment(error)) {
    const boost::filesystem::path& file = entry->path();
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    boost::system::error_code notAFile;
    if (extension != ".xml" || !boost::filesystem::is_regular_file(file, notAFile)) continue;
    // The root element, after the declaration and any comment, names the kind of document.
    const std::string text = readBytes(file);
    std::size_t root = text.find('<');
    while (root != text.npos && root + 1 < text.size() &&
           (text[root + 1] == '?' || text[root + 1] == '!')) {
      root = text.find('<', root + 1);
    }
    constexpr std::string_view kRoot = "<BlocksExchange";
    if (root == text.npos || text.compare(root, kRoot.size(), kRoot) != 0) continue;
    const char after = root + kRoot.size() < text.size() ? text[root + kRoot.size()] : '\0';
    if (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))) {
      documents.push_back(file);
    }
  }
  std::sort(documents.begin(), documents.end());
  for (const auto& file : documents) {
    SCOPED_TRACE(file.filename().string());
    check(file);
  }
  if (documents.empty())
    GTEST_SKIP() << "no BlocksExchange document in " << samplesFolder() / "blocks";
}

/// The fact at a JSON pointer, if there is one.
inline const Facts* factAt(const Facts& facts, const std::string& pointer) {
  return rapidjson::Pointer(pointer.c_str()).Get(facts);
}

/// A number, also one that a tool printed as text; none for anything else.
inline std::optional<double> numberAt(const Facts& facts, const std::string& pointer) {
  const Facts* const value = factAt(facts, pointer);
  if (value && value->IsNumber()) return value->GetDouble();
  if (!value || !value->IsString()) return std::nullopt;
  const char* const text = value->GetString();
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || *end != '\0') return std::nullopt;
  return number;
}

inline std::optional<std::string> textAt(const Facts& facts, const std::string& pointer) {
  const Facts* const value = factAt(facts, pointer);
  if (!value || !value->IsString()) return std::nullopt;
  return std::string(value->GetString(), value->GetStringLength());
}

inline std::optional<bool> flagAt(const Facts& facts, const std::string& pointer) {
  const Facts* const value = factAt(facts, pointer);
  if (!value || !value->IsBool()) return std::nullopt;
  return value->GetBool();
}

/// Whether the sample is damaged; none when its facts do not say, and then a reader may take it or
/// refuse it.
inline std::optional<bool> damageOf(const Facts& facts) { return flagAt(facts, "/damaged"); }

/// The items of a list, none when there is no list.
inline std::vector<const Facts*> itemsAt(const Facts& facts, const std::string& pointer) {
  std::vector<const Facts*> items;
  const Facts* const list = factAt(facts, pointer);
  if (!list || !list->IsArray()) return items;
  for (const Facts& item : list->GetArray()) items.push_back(&item);
  return items;
}

/// The names of an object's members, none when there is no object.
inline std::vector<std::string> namesAt(const Facts& facts, const std::string& pointer) {
  std::vector<std::string> names;
  const Facts* const object = factAt(facts, pointer);
  if (!object || !object->IsObject()) return names;
  for (const auto& member : object->GetObject()) names.emplace_back(member.name.GetString());
  return names;
}

/// The size of a sensor pixel in millimetres, from a photo's focal-plane resolution and its unit.
inline std::optional<double> pixelSizeAt(const Facts& facts) {
  const auto resolution = numberAt(facts, "/focal_plane_x_resolution");
  const auto unit = numberAt(facts, "/focal_plane_resolution_unit");
  if (!(resolution > 0.0) || !unit) return std::nullopt;
  // EXIF's units: 2 inch, 3 centimetre, 4 millimetre, 5 micrometre, and any other an inch.
  const std::map<double, double> millimetresByUnit = {{3, 10}, {4, 1}, {5, 0.001}};
  const auto millimetres = millimetresByUnit.find(*unit);
  return (millimetres == millimetresByUnit.end() ? 25.4 : millimetres->second) / *resolution;
}

/// Whether a focal length in pixels, on a picture of this size, is the 35 mm equivalent that EXIF
/// gives, within half a millimetre. Cameras take the equivalent from the width of a 36 by 24 mm
/// frame, or from its diagonal.
inline bool isThirtyFiveMillimetreEquivalent(double focalPixels, double width, double height,
                                             double equivalent) {
  constexpr double kFrameWidth = 36, kFrameHeight = 24, kTolerance = 0.5;
  const double byWidth = focalPixels * kFrameWidth / std::max(width, height);
  const double byDiagonal =
      focalPixels * std::hypot(kFrameWidth, kFrameHeight) / std::hypot(width, height);
  return std::abs(byWidth - equivalent) <= kTolerance ||
         std::abs(byDiagonal - equivalent) <= kTolerance;
}

/// The nine numbers after the date of a drone's lens calibration; none without one.
inline std::vector<double> dewarpNumbersAt(const Facts& facts) {
  std::vector<double> numbers;
  const auto text = textAt(facts, "/xmp/XMP-drone-dji:DewarpData");
  if (!text) return numbers;
  std::istringstream fields(text->substr(text->find(';') + 1));
  for (std::string field; std::getline(fields, field, ',');) {
    numbers.push_back(std::strtod(field.c_str(), nullptr));
  }
  return numbers;
}

}  // namespace quiltmere::test
