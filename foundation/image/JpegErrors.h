#pragma once

#include <csetjmp>
#include <cstdio>

// Needs <cstdio> before it.
#include <jpeglib.h>

namespace quiltmere {

/// An error manager for libjpeg that logs the library's messages, and makes a fatal error a result
/// where the standard one would end the process.
class JpegErrors : public jpeg_error_mgr {
 public:
  JpegErrors();

  /// Runs calls of the library; false when one of them failed. A failure leaves `calls` by a long
  /// jump, so it must hold no object that has a destructor.
  template <class Calls>
  bool Attempt(const Calls& calls) {
    if (setjmp(recovery_) != 0) return false;
    calls();
    return true;
  }

  /// Fails the attempt from inside one of the library's callbacks.
  [[noreturn]] static void Abort(j_common_ptr codec);

 private:
  std::jmp_buf recovery_{};
};

}  // namespace quiltmere
