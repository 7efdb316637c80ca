#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "master/exchange/ElementNames.h"
#include "master/exchange/Records.h"

namespace quiltmere::master {

/// Whether a name is `wanted`, in any case of its letters.
inline bool isElement(std::u16string_view name, std::string_view wanted) {
  const auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(),
                    [&](char16_t a, char b) { return lower(a) == lower(b); });
}

/// The number that a text begins with, after white space; 0 when it begins with none, and none when
/// it is not finite or does not fit.
std::optional<double> leadingReal(std::u16string_view text);
std::optional<std::int32_t> leadingInteger(std::u16string_view text);

/// The value of an optional, which is first given its blank value if it has none.
template <class T>
T& engaged(boost::optional<T>& value) {
  if (!value) {
    if constexpr (std::is_base_of_v<Eigen::EigenBase<T>, T>) {
      value = T(T::Zero());
    } else {
      value.emplace();
    }
  }
  return *value;
}

/// The whole text of one element of a BlocksExchange document, on its way into a record. Other
/// programs wrote these files, so a text that is not a number reads as 0; only a number that no
/// field can hold is refused, by telling `refused`, since a clamped id or a coordinate that became
/// 0 would change the block without a word.
class ElementText {
 public:
  using Element = BlocksExchange::Element;

  ElementText(Element name, Element parent, std::u16string_view text, bool& refused)
      : name_(name), parent_(parent), text_(text), refused_(refused) {}

  bool Is(Element name) const { return name_ == name; }
  bool IsIn(Element parent) const { return parent_ == parent; }
  bool IsBlank() const { return text_.find_first_not_of(u" \t\r\n") == text_.npos; }

  /// Stores the text in `field` if the element is called `name`. Names, descriptions and paths grow
  /// by it; every other field is replaced.
  template <class T>
  void Take(Element name, T& field) const {
    if (Is(name)) StoreIn(field);
  }

  /// As `Take`, for a vector or matrix whose coefficients, row by row, are called `names`.
  template <class T>
  void TakeCoefficient(std::initializer_list<Element> names, T& field) const {
    int index = 0;
    for (const Element name : names) {
      if (Is(name)) return StoreIn(Coefficient(field, index));
      ++index;
    }
  }

  void StoreIn(std::int32_t& field) const { StoreNumber(leadingInteger(text_), field); }
  void StoreIn(double& field) const { StoreNumber(leadingReal(text_), field); }
  void StoreIn(bool& field) const { field = isElement(text_, "true"); }
  void StoreIn(std::string& field) const;
  void StoreIn(std::wstring& field) const;
  void StoreIn(Path& field) const;
  template <class T>
  void StoreIn(boost::optional<T>& field) const {
    StoreIn(engaged(field));
  }

 private:
  template <class Matrix>
  static double& Coefficient(Matrix& matrix, int index) {
    return matrix(index / matrix.cols(), index % matrix.cols());
  }
  template <class Matrix>
  static double& Coefficient(boost::optional<Matrix>& matrix, int index) {
    return Coefficient(engaged(matrix), index);
  }

  template <class Number>
  void StoreNumber(const std::optional<Number>& number, Number& field) const {
    if (number) {
      field = *number;
    } else {
      refused_ = true;
    }
  }

  Element name_;
  Element parent_;
  std::u16string_view text_;
  bool& refused_;
};

}  // namespace quiltmere::master
