#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// An empty input gives an empty result, and so does every failure.

namespace quiltmere {

enum class Compression { Default, Fast };

std::string gzipCompress(std::string_view bytes, Compression compression = Compression::Default);

/// As `gzipCompress`, but an empty result leaves `output` untouched.
void gzipCompressInto(std::string_view bytes, std::string& output, Compression compression);

/// Inflates one gzip stream; a damaged or cut one gives nothing. `sizeFactor` is a guess at how
/// many times larger the result is, for when the stream itself does not tell.
std::string gzipDecompress(std::string_view gzip, unsigned sizeFactor);

/// As `gzipDecompress`, for bytes from outside: none when the stream would give more than
/// `maxBytes`, which is known as soon as it passes them. Nothing is held until the whole stream
/// has been found sound and small enough, so the cost of a refusal is time alone.
std::optional<std::string> gzipInflateAtMost(std::string_view gzip, std::size_t maxBytes);

void gzipDecompressToStream(std::string_view gzip, std::ostream& output, unsigned sizeFactor);

}  // namespace quiltmere
