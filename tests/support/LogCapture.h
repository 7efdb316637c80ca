#pragma once

#include <iostream>
#include <mutex>
#include <string>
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

}  // namespace quiltmere::test
