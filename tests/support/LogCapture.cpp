/*
 * Stands in as the buffer of the given streams and gathers their text in one string under a mutex,
 * until the destructor gives each stream its former buffer back.
 */
#include "tests/support/LogCapture.h"

namespace quiltmere::test {

LogCapture::LogCapture(const std::vector<std::ostream*>& streams) {
  for (std::ostream* stream : streams) redirected_.emplace_back(stream, stream->rdbuf(this));
}

LogCapture::~LogCapture() {
  for (const auto& [stream, buffer] : redirected_) stream->rdbuf(buffer);
}

std::string LogCapture::Text() const {
  const std::lock_guard lock(mutex_);
  return text_;
}

std::string LogCapture::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(text_, {});
}

std::streamsize LogCapture::xsputn(const char* text, std::streamsize count) {
  const std::lock_guard lock(mutex_);
  text_.append(text, count);
  return count;
}

// Takes no lock itself, since xsputn locks the mutex, which is not recursive.
LogCapture::int_type LogCapture::overflow(int_type character) {
  const char byte = traits_type::to_char_type(character);
  if (character != traits_type::eof()) xsputn(&byte, 1);
  return traits_type::not_eof(character);
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // Steps on by one, so overlapping matches count: "aa" stands twice in "aaa".
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace quiltmere::test
