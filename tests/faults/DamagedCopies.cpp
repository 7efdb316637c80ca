/*
 * Makes damaged variants of a sound file: first cuts at regular distances, then copies that Damage
 * changes at random in one to three places. The random choices all come from one seeded generator,
 * so the same seed and input give the same copies with a given standard library. The changes mix
 * raw bytes, odd binary words, odd decimal numbers, removed or repeated slices and stray markup.
 */
#include <algorithm>
#include <cctype>
#include <random>

#include "tests/faults/DamagedReaders.h"

namespace quiltmere::test {
namespace {

constexpr std::size_t kCuts = 48;

/// Numbers that lengths, counts and offsets are seldom ready for.
const std::vector<std::string> kOddNumbers = {"0",
                                              "-1",
                                              "4294967295",
                                              "2147483648",
                                              "18446744073709551615",
                                              "99999999999999999999999",
                                              "-0",
                                              "1e308",
                                              "nan",
                                              "inf",
                                              "1.5",
                                              ""};

/// Bit patterns that do the same in binary fields.
const std::vector<std::uint64_t> kOddWords = {0,
                                              0xFFFFFFFFFFFFFFFF,
                                              0x7FFFFFFFFFFFFFFF,
                                              0x8000000000000000,
                                              0x00000000FFFFFFFF,
                                              0x000000007FFFFFFF,
                                              0x0000000080000000,
                                              0x0000000000010000};

class Damage {
 public:
  explicit Damage(std::uint32_t seed) : random_(seed) {}

  std::string Apply(std::string bytes) {
    const int changes = Pick(1, 3);
    // An erase can leave nothing, and Offset would then compute 0 - 1 and wrap, hence the check
    // before each change.
    for (int i = 0; i < changes && !bytes.empty(); ++i) ApplyOne(bytes);
    return bytes;
  }

 private:
  // Both ends are included, so low must not exceed high.
  std::size_t Pick(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random_);
  }
  std::size_t Offset(const std::string& bytes) { return Pick(0, bytes.size() - 1); }

  void ApplyOne(std::string& bytes) {
    switch (Pick(0, 5)) {
      case 0:
        for (std::size_t n = Pick(1, 8); n > 0; --n) bytes[Offset(bytes)] = char(Pick(0, 255));
        break;
      case 1: {
        const std::uint64_t word = kOddWords[Pick(0, kOddWords.size() - 1)];
        // The word is stored 1, 2, 4 or 8 bytes wide, lowest byte first, and is clipped at the end
        // of the file. 0x10000 in 4 bytes becomes 00 00 01 00, but in 2 bytes just zeros.
        const std::size_t width = std::size_t{1} << Pick(0, 3);
        const std::size_t at = Offset(bytes);
        for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
          bytes[at + i] = char(word >> (8 * i));
        break;
      }
      case 2:
        ReplaceNumber(bytes);
        break;
      case 3: {
        const std::size_t at = Offset(bytes);
        bytes.erase(at, Pick(1, std::min<std::size_t>(64, bytes.size() - at)));
        break;
      }
      case 4: {
        const std::size_t at = Offset(bytes);
        // The slice is a copy, so inserting it, even into its own middle, is well defined. substr
        // shortens it near the end of the file.
        const std::string slice = bytes.substr(at, Pick(1, 64));
        bytes.insert(Offset(bytes), slice);
        break;
      }
      default:
        // Markup that ends too early or nests too deeply.
        bytes.insert(Offset(bytes), Pick(0, 1) ? "<" : std::string(Pick(1, 200), '<'));
        break;
    }
  }

  // Starts at a random place and takes the next digit, which may be inside a number: landing on
  // the first 0 of "200" and choosing "-1" gives "2-1". Without a digit up to the end, the bytes
  // stay as they are.
  void ReplaceNumber(std::string& bytes) {
    std::size_t at = Offset(bytes);
    while (at < bytes.size() && !std::isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
    if (at == bytes.size()) return;
    std::size_t end = at;
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                  bytes[end] == '.' || bytes[end] == '-'))
      ++end;
    bytes.replace(at, end - at, kOddNumbers[Pick(0, kOddNumbers.size() - 1)]);
  }

  std::mt19937 random_;
};

}  // namespace

std::vector<std::string> damagedCopies(const std::string& sound, std::uint32_t seed,
                                       std::size_t changedCount) {
  std::vector<std::string> copies;
  // For 4800 bytes the cuts are 0, 100, 200 up to 4700, so the empty file is among them and the
  // whole one is not. Short files give repeated cuts.
  for (std::size_t i = 0; i < kCuts && i < sound.size(); ++i)
    copies.push_back(sound.substr(0, i * sound.size() / kCuts));
  Damage damage(seed);
  for (std::size_t i = 0; i < changedCount; ++i) copies.push_back(damage.Apply(sound));
  return copies;
}

}  // namespace quiltmere::test
