#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quiltmere::test {

/// One sound gzip member of `text` followed by `mebibytes` MiB of blanks, a thousand times smaller
/// than what it inflates to, and made in a moment whatever its size.
std::string gzipWithBlanks(std::string_view text, std::size_t mebibytes);

}  // namespace quiltmere::test
