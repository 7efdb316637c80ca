/*
 * Turns property trees into JSON text or files and parses JSON text back into trees, with an empty
 * result or false for failure.
 */
#include "mvs/lodmesh/JsonDocument.h"

#include <sstream>

#include "foundation/Guard.h"
#include "foundation/text/TreeText.h"
#include "mvs/lodmesh/OutputFile.h"

namespace quiltmere::mvs {

std::optional<std::string> formatJson(const Tree& document, JsonLayout layout) {
  return guarded([&]() -> std::optional<std::string> {
    std::ostringstream text;
    write_json(text, document, layout == JsonLayout::Pretty, true);
    return text.str();
  });
}

bool writeJsonFile(const Path& file, const Tree& document, JsonLayout layout,
                   std::string_view openFailure) {
  // The text is complete before the file is touched, so a document that cannot be expressed leaves
  // an existing file alone.
  const auto text = formatJson(document, layout);
  return text && writeOutputFile(file, *text, concat(openFailure, file));
}

std::optional<Tree> parseJsonDocument(const std::string& text) {
  std::string error;
  std::optional<Tree> document = parseJson(text, &error);
  if (!document) logError(error);
  return document;
}

}  // namespace quiltmere::mvs
