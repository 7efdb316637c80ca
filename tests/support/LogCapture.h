#pragma once

#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quiltmere::test {

/// Collects what any thread writes to the standard streams while it lives.
class LogCapture : private std::streambuf {
 public:
  /// By default, all three streams.
  explicit LogCapture(const std::vector<std::ostream*>& streams = {&std::cout, &std::clog,
                                                                   &std::cerr});
  ~LogCapture() override;

  std::string Text() const;
  /// The text so far, which is then forgotten.
  std::string Take();

 private:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int_type overflow(int_type character) override;

  std::vector<std::pair<std::ostream*, std::streambuf*>> redirected_;
  mutable std::mutex mutex_;
  std::string text_;
};

/// How often `part` stands in `text`, as the lines of a level ("[ERROR]") in a log.
std::size_t occurrences(std::string_view text, std::string_view part);

}  // namespace quiltmere::test
