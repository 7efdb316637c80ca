/*
 * Routes libjpeg's messages to the log and turns its fatal errors into a long jump back to the
 * attempt under way.
 */
#include "foundation/image/JpegErrors.h"

#include <array>

#include "foundation/Guard.h"

namespace quiltmere {
namespace {

std::array<char, JMSG_LENGTH_MAX> lastMessage(j_common_ptr codec) {
  std::array<char, JMSG_LENGTH_MAX> text{};
  codec->err->format_message(codec, text.data());
  return text;
}

}  // namespace

JpegErrors::JpegErrors() : jpeg_error_mgr() {
  // Must come first, since it sets both of the handlers that are replaced below.
  jpeg_std_error(this);
  output_message = [](j_common_ptr codec) {
    guarded([&] { logWarning(lastMessage(codec).data()); });
  };
  error_exit = [](j_common_ptr codec) {
    guarded([&] { logError(lastMessage(codec).data()); });
    Abort(codec);
  };
}

void JpegErrors::Abort(j_common_ptr codec) {
  std::longjmp(static_cast<JpegErrors*>(codec->err)->recovery_, 1);
}

}  // namespace quiltmere
