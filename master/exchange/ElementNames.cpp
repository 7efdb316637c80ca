#include "master/exchange/ElementNames.h"

#include <array>

namespace quiltmere::master::BlocksExchange {
namespace {

constexpr std::string_view kNames[] = {"",
#define QUILTMERE_EXCHANGE_ELEMENT(name) #name,
                                       QUILTMERE_EXCHANGE_ELEMENTS(QUILTMERE_EXCHANGE_ELEMENT)
#undef QUILTMERE_EXCHANGE_ELEMENT
};

constexpr std::size_t kLongestName = 30;

template <class Char>
Char lowerCase(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

/// An open-addressed table of the names in lower case, over twice as large as the list, so that
/// most names are found by their first slot. It is small, since the parser leaves little cache.
class NameTable {
 public:
  NameTable() {
    for (std::size_t element = 1; element < std::size(kNames); ++element) {
      const std::string_view name = kNames[element];
      std::size_t slot = Hash(name);
      while (slots_[slot].element != Element::Unknown) slot = (slot + 1) % kSlots;
      Slot& entry = slots_[slot];
      entry.element = static_cast<Element>(element);
      entry.size = static_cast<std::uint8_t>(name.size());
      for (std::size_t i = 0; i < name.size(); ++i) entry.lower[i] = lowerCase(name[i]);
    }
  }

  Element Find(std::u16string_view name) const {
    if (name.empty() || name.size() > kLongestName) return Element::Unknown;
    for (std::size_t slot = Hash(name);; slot = (slot + 1) % kSlots) {
      const Slot& entry = slots_[slot];
      if (entry.element == Element::Unknown || Matches(entry, name)) return entry.element;
    }
  }

 private:
  static constexpr std::size_t kSlots = 256;
  static_assert(std::size(kNames) * 2 <= kSlots);

  struct Slot {
    Element element = Element::Unknown;
    std::uint8_t size = 0;
    std::array<char, kLongestName> lower{};
  };

  /// Of the length and three letters, which tell the names apart well enough.
  template <class Text>
  static std::size_t Hash(const Text& name) {
    constexpr std::size_t kMultiplier = 33;
    std::size_t hash = name.size();
    for (const std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
      hash = hash * kMultiplier + static_cast<std::size_t>(lowerCase(name[at]));
    }
    return hash % kSlots;
  }

  static bool Matches(const Slot& entry, std::u16string_view name) {
    if (entry.size != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (lowerCase(name[i]) != static_cast<unsigned char>(entry.lower[i])) return false;
    }
    return true;
  }

  std::array<Slot, kSlots> slots_{};
};

}  // namespace

Element elementNamed(std::u16string_view name) {
  static const NameTable table;
  return table.Find(name);
}

std::string_view nameOf(Element element) { return kNames[static_cast<std::size_t>(element)]; }

}  // namespace quiltmere::master::BlocksExchange
