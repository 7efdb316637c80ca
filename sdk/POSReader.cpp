/*
 * Wraps the model layer's POS reader for SDK callers. Create binds it to a file, the delimiters
 * and the count of ignored lines are passed to it, and GetData asks it for fields; the settings
 * live in the model.
 */
#include "master/photo/POSReader.h"

#include <quiltmereSDK/POSReader.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

POSReader* POSReader::Create(const std::wstring& file) {
  return guarded([&] { return wrapOrNull<POSReader>(master::POSReader::Create(file)); });
}

bool POSReader::GetData(std::vector<std::string>& fields) const {
  return guarded([&] { return model()->GetData(fields); });
}

// The reference points into the model, so copy the list to keep it longer than the reader.
const std::vector<std::string>& POSReader::GetDelimiters() const {
  return model()->GetDelimiters();
}

void POSReader::SetDelimiters(const std::vector<std::string>& delimiters) {
  guarded([&] { model()->SetDelimiters(delimiters); });
}

int POSReader::GetIgnoreLines() const { return model()->GetIgnoreLines(); }

void POSReader::SetIgnoreLines(int count) { model()->SetIgnoreLines(count); }

}  // namespace quiltmereSDK
