#pragma once

#include <array>
#include <cstddef>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

namespace quiltmere {

/// The AES-256-CTR key stream of one container.
///
/// The password is the environment variable QUILTMERE_CONTAINER_PASSWORD, or a published default
/// that hides nothing.
class ContainerCipher {
 public:
  using Iv = std::array<char, CryptoPP::AES::BLOCKSIZE>;

  explicit ContainerCipher(const Iv& iv);

  /// Enciphers or deciphers the next bytes, which is the same operation. `from` may equal `to`.
  void Apply(const char* from, char* to, std::size_t count);

 private:
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption transform_;
};

}  // namespace quiltmere
