/*
 * Hashes bytes with Crypto++ and spells the digest in hexadecimal, through one template that
 * serves both SHA-1 and MD5.
 */
#include "foundation/Digest.h"

// MD5 only names things here; it protects nothing.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>
#include <cryptopp/sha.h>

#include "foundation/text/Encoding.h"
#include "foundation/text/Text.h"

namespace quiltmere {
namespace {

template <class Hash>
std::string hexDigest(const void* bytes, std::size_t count) {
  // CalculateDigest writes raw bytes into the string, so it must have its full size first: 20
  // bytes for SHA-1, which become 40 digits.
  std::string digest(Hash::DIGESTSIZE, '\0');
  Hash().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                         static_cast<const CryptoPP::byte*>(bytes), count);
  return toHex(digest);
}

}  // namespace

std::string sha1Hex(const std::wstring& text) {
  const std::string bytes = toUtf16Bytes(text);
  return toUpperAscii(hexDigest<CryptoPP::SHA1>(bytes.data(), bytes.size()));
}

std::string md5_hex(const void* bytes, std::size_t count) {
  // Returns before hashing, although MD5 defines a digest for zero bytes too.
  if (bytes == nullptr || count == 0) return {};
  return hexDigest<CryptoPP::Weak::MD5>(bytes, count);
}

}  // namespace quiltmere
