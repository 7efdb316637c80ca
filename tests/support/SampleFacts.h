#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {

/// What other tools found in a sample file.
using Facts = rapidjson::Value;

/// Calls `check(path, facts)` for each sample whose name begins with `folder`.
template <class Check>
void forEachSample(std::string_view folder, const Check& check) {
  rapidjson::Document expected;
  expected.Parse<rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag>(
      readBytes(samplesFolder() / "expected.json").c_str());
  int checked = 0;
  for (const auto& [name, facts] : expected["files"].GetObject()) {
    if (std::string_view(name.GetString()).substr(0, folder.size()) != folder) continue;
    SCOPED_TRACE(name.GetString());
    check(samplesFolder() / name.GetString(), facts);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

/// The fact at a JSON pointer, if there is one.
inline std::optional<double> numberAt(const Facts& facts, const std::string& pointer) {
  const Facts* const value = rapidjson::Pointer(pointer.c_str()).Get(facts);
  if (!value) return std::nullopt;
  return value->IsString() ? std::stod(value->GetString()) : value->GetDouble();
}

}  // namespace quiltmere::test
