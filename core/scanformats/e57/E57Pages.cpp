/*
 * Presents a file of checksummed pages as one unbroken run of payload bytes. The constructor
 * checks the header and keeps the place of the XML for `ReadXml`. Offsets that are stored in the
 * file are physical and must go through `ToLogical` before they are passed to `Read`. All reads
 * share one page buffer, so they must not run at the same time.
 */
#include "core/scanformats/e57/E57Pages.h"

#include <algorithm>

#include <cryptopp/crc.h>

#include "foundation/storage/BinaryReader.h"

namespace quiltmere::core {
namespace {

constexpr std::string_view kSignature = "ASTM-E57";
// The signature takes 8 bytes, the two version numbers 4 each, and the four numbers after them 8
// each: 8 + 8 + 32 = 48.
constexpr std::size_t kHeaderBytes = 48;
constexpr std::uint64_t kPageBytes = 1024;
constexpr std::uint64_t kChecksumBytes = CryptoPP::CRC32C::DIGESTSIZE;
constexpr std::uint64_t kPayloadBytes = kPageBytes - kChecksumBytes;

// Crypto++ yields the lowest byte of this digest first, so the digest is compared back to front.
bool checksumMatches(const char* page) {
  const auto* const bytes = reinterpret_cast<const CryptoPP::byte*>(page);
  CryptoPP::byte checksum[kChecksumBytes];
  CryptoPP::CRC32C().CalculateDigest(checksum, bytes, kPayloadBytes);
  // It is the one big-endian number in the file.
  return std::equal(std::rbegin(checksum), std::rend(checksum), bytes + kPayloadBytes);
}

}  // namespace

E57Pages::E57Pages(const Path& path) : file_(path) {
  // This read goes past the checksums, so a file of another kind is reported as such and not as a
  // page with a bad checksum.
  if (file_.Read(0, kSignature.size()) != kSignature) throwDamage("it is not an E57 file");
  std::string bytes;
  Read(0, kHeaderBytes, bytes);

  BinaryReader header(bytes);
  header.Skip(kSignature.size());
  const auto major = header.Read<std::uint32_t>();
  const auto minor = header.Read<std::uint32_t>();
  const auto length = header.Read<std::uint64_t>();
  xmlOffset_ = ToLogical(header.Read<std::uint64_t>());
  xmlLength_ = header.Read<std::uint64_t>();
  if (major > 1) throwDamage("unknown E57 version ", major, '.', minor);
  if (header.Read<std::uint64_t>() != kPageBytes) throwDamage("the page size is not ", kPageBytes);
  if (length != file_.Size()) throwDamage("the file has ", file_.Size(), " bytes, not ", length);
}

// A partial page at the end does not count: 2500 bytes hold two whole pages, which is 2040 logical
// bytes.
std::uint64_t E57Pages::LogicalSize() const { return file_.Size() / kPageBytes * kPayloadBytes; }

std::uint64_t E57Pages::ToLogical(std::uint64_t physicalOffset) {
  if (physicalOffset % kPageBytes >= kPayloadBytes) throwDamage("an offset points at a checksum");
  // Physical offset 1030 is byte 6 of page 1, so it becomes 1020 + 6 = 1026.
  return physicalOffset / kPageBytes * kPayloadBytes + physicalOffset % kPageBytes;
}

void E57Pages::Read(std::uint64_t logicalOffset, std::uint64_t count, std::string& bytes) {
  if (logicalOffset > LogicalSize() || count > LogicalSize() - logicalOffset) {
    throwDamage("the file is cut short");
  }
  const std::uint64_t firstPage = logicalOffset / kPayloadBytes;
  std::uint64_t skipped = logicalOffset % kPayloadBytes;
  // Rounds up to whole pages. For 100 bytes that begin at byte 1000 of a page, 2119 / 1020 gives 2
  // pages.
  const std::uint64_t pageCount = (skipped + count + kPayloadBytes - 1) / kPayloadBytes;
  file_.Read(firstPage * kPageBytes, pageCount * kPageBytes, pages_);

  bytes.clear();
  // Only the first page is entered in its middle, so `skipped` is 0 from the second on. In the
  // example above, the first page gives 20 bytes and the second the other 80.
  for (std::uint64_t i = 0; i < pageCount; ++i, skipped = 0) {
    const char* const page = &pages_[i * kPageBytes];
    if (!checksumMatches(page)) throwDamage("page ", firstPage + i, " has a bad checksum");
    bytes.append(page + skipped, std::min(kPayloadBytes - skipped, count - bytes.size()));
  }
}

std::string E57Pages::ReadXml() {
  std::string xml;
  Read(xmlOffset_, xmlLength_, xml);
  return xml;
}

}  // namespace quiltmere::core
