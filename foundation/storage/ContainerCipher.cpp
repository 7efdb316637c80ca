#include "foundation/storage/ContainerCipher.h"

#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include "foundation/platform/Host.h"
#include "foundation/text/Encoding.h"

namespace quiltmere {
namespace {

using CryptoPP::byte;

// Every program that shares files with this library must use the same values.
constexpr wchar_t kPasswordVariable[] = L"QUILTMERE_CONTAINER_PASSWORD";
constexpr wchar_t kDefaultPassword[] = L"quiltmere-container";
constexpr std::string_view kSalt = "quiltmere1";
constexpr byte kMaskA = 0x5A;
constexpr byte kMaskB = 0xC3;
constexpr byte kPurpose = 0;
constexpr unsigned kIterations = 10;

const byte* asBytes(const char* text) { return reinterpret_cast<const byte*>(text); }

CryptoPP::SecByteBlock deriveKey() {
  const std::wstring chosen = getEnvironmentValue(kPasswordVariable);
  const std::string password = toUtf16Bytes(chosen.empty() ? kDefaultPassword : chosen);
  CryptoPP::SecByteBlock key(CryptoPP::AES::MAX_KEYLENGTH);
  CryptoPP::PKCS12_PBKDF<CryptoPP::SHA256>().DeriveKey(
      key, key.size(), kPurpose, asBytes(password.data()), password.size(), asBytes(kSalt.data()),
      kSalt.size(), kIterations, 0);
  for (byte& value : key) value ^= kMaskA;
  return key;
}

}  // namespace

ContainerCipher::ContainerCipher(const Iv& iv) {
  byte counter[CryptoPP::AES::BLOCKSIZE];
  for (std::size_t i = 0; i < iv.size(); ++i) {
    counter[i] = static_cast<byte>(iv[i]) ^ kMaskB ^ (i < iv.size() / 2 ? kMaskA : 0);
  }
  const CryptoPP::SecByteBlock key = deriveKey();
  transform_.SetKeyWithIV(key, key.size(), counter);
}

void ContainerCipher::Apply(const char* from, char* to, std::size_t count) {
  if (count > 0) transform_.ProcessData(reinterpret_cast<byte*>(to), asBytes(from), count);
}

}  // namespace quiltmere
