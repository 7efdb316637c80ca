#include "foundation/storage/BinaryReader.h"

#include <algorithm>
#include <istream>

#include "foundation/text/Encoding.h"

namespace quiltmere {
namespace {

constexpr std::uint64_t kBufferBytes = 64 * 1024;

}  // namespace

BinaryReader::BinaryReader(std::string_view bytes) : window_(bytes) {}

BinaryReader::BinaryReader(std::istream& stream, std::uint64_t size)
    : stream_(&stream), unfetched_(size), buffer_(std::min(size, kBufferBytes)) {}

bool BinaryReader::Fail() {
  window_ = {};
  unfetched_ = 0;
  ok_ = false;
  return false;
}

bool BinaryReader::Skip(std::uint64_t count) {
  while (ok_ && count > 0) count -= TakeSome(count).size();
  return ok_;
}

std::string BinaryReader::ReadText(std::uint64_t count) {
  std::string text(Expect(count, 1) ? count : 0, '\0');
  if (!ReadBytes(text.data(), text.size())) text.clear();
  return text;
}

std::wstring BinaryReader::ReadWideText(std::uint64_t units) {
  std::vector<char16_t> text;
  return ReadArray(text, units) ? fromUtf16({text.data(), text.size()}) : std::wstring();
}

bool BinaryReader::ReadBeyondWindow(void* target, std::size_t count) {
  char* const start = static_cast<char*>(target);
  for (std::size_t done = 0; ok_ && done < count;)
    done += TakeSome(count - done).copy(start + done, count - done);
  if (!ok_) std::fill_n(start, count, 0);
  return ok_;
}

std::string_view BinaryReader::TakeSome(std::uint64_t count) {
  if (window_.empty() && unfetched_ > 0) {
    const std::uint64_t wanted = std::min<std::uint64_t>(unfetched_, buffer_.size());
    const std::uint64_t got = stream_->read(buffer_.data(), wanted).gcount();
    unfetched_ = got < wanted ? 0 : unfetched_ - got;
    window_ = {buffer_.data(), got};
  }
  if (window_.empty()) Fail();
  const std::string_view taken = window_.substr(0, count);
  window_.remove_prefix(taken.size());
  return taken;
}

}  // namespace quiltmere
