#include "foundation/storage/BinaryWriter.h"

#include <ostream>

#include "foundation/text/Encoding.h"

namespace quiltmere {

void BinaryWriter::WriteString(std::string_view text) {
  WriteCount(text.size());
  WriteBytes(text);
}

void BinaryWriter::WriteWideString(std::wstring_view text) {
  const std::string bytes = toUtf16Bytes(text);
  WriteCount(bytes.size() / sizeof(char16_t));
  WriteBytes(bytes);
}

void BinaryWriter::PadTo(std::size_t alignment, char filler) {
  WriteBytes(std::string((alignment - Size() % alignment) % alignment, filler));
}

bool BinaryWriter::Flush() {
  if (!stream_) return true;
  WriteThrough({});
  return !stream_->flush().fail();
}

void BinaryWriter::WriteThrough(std::string_view bytes) {
  *stream_ << buffer_ << bytes;
  passedOn_ += buffer_.size() + bytes.size();
  buffer_.clear();
}

}  // namespace quiltmere
