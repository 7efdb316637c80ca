#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ply/PlyHeader.h"

namespace quiltmere {

/// Writes or reads one PLY file on a stream, which must outlive this object.
///
/// The caller drives the values: element by element, item by item, one call for each property in
/// the header's order. Nothing checks them against the header. A failed write shows only in the
/// state of the stream.
class PlyFile {
 public:
  PlyFile() = default;
  PlyFile(const PlyFile&) = delete;
  PlyFile& operator=(const PlyFile&) = delete;
  /// Flushes the stream that was written.
  ~PlyFile();

  const PlyHeader& GetHeader() const { return header_; }
  /// The first element of that name, or null.
  PlyElement* FindElement(std::string_view name);

  /// Starts a header whose elements have no items and no properties yet. Always true.
  bool OpenForWriting(std::ostream* out, const std::vector<std::string>& elementNames,
                      PlyFormat format);
  /// Makes the named element current, if there is one, and appends to the current element.
  void DescribeProperties(std::string_view elementName, const std::vector<PlyProperty>& properties);
  /// Sets the number of an element's items. Null when there is no such element.
  PlyElement* ElementCount(std::string_view elementName, std::int32_t count);
  /// Makes an element current. Null when there is no such element.
  PlyElement* PutElementSetup(std::string_view elementName);
  /// Always true.
  bool WriteHeader();

  /// Each converts its value to the property's internal type and writes it as the external one; for
  /// a property of another kind it writes no value. In an ASCII file each call ends a line, and
  /// floating-point values get six digits.
  void WriteByteProperty(const PlyProperty& property, std::uint8_t value);
  void PutPropertyInt(const PlyProperty& property, std::int32_t value);
  void PutPropertyFloat(const PlyProperty& property, float value);
  void WriteDoubleProperty(const PlyProperty& property, double value);
  /// A list too long for its count type fails the stream.
  void PutPropertyIntList(const PlyProperty& property, const std::vector<std::int32_t>& values);

  /// Reads the header, as `readPlyHeader` does.
  bool OpenForReading(std::istream* in);
  /// Makes an element current, and gives its name and number of items. Null past the last one.
  const char* SetupElementRead(int index, int* count);
  /// Marks the current element's property of that name as wanted, with the request's internal types
  /// and offsets. Any other name changes nothing.
  void SetupProperty(const PlyProperty& request);

  /// Replaces `values` by the next value or list of the file, in any format, converted to the
  /// property's internal type. False when the data ends or is malformed, or the type is unknown.
  /// The values of a binary file are taken from the stream a block at a time, so the stream stands
  /// past the values read so far, up to a block further.
  bool ReadProperty(const PlyProperty& property, std::vector<double>& values);

  /// Replaces `values` by the next `count` items of an element whose properties are all scalars,
  /// each value converted to its property's internal type, item after item and within an item in
  /// the header's order. The same values as `ReadProperty` gives, taken a block of items at a time.
  /// False when the data ends (with the whole items read so far), when a property is a list or a
  /// string, or a type is unknown.
  bool ReadItems(const PlyElement& element, std::size_t count, std::vector<double>& values);

  /// The values of one item of an element of any properties: a scalar gives its value, a list its
  /// count and then its items, each converted as `ReadProperty` does.
  using ItemTaker = std::function<bool(const std::vector<double>& values)>;
  /// Hands the next `count` items of an element, one after another, to `take`. False when the data
  /// ends inside an item or is malformed, a type is unknown, or `take` gives false; the items
  /// handed over until then are whole.
  bool ReadEachItem(const PlyElement& element, std::size_t count, const ItemTaker& take);

  /// How many items the rest of the data could hold, up to `count`: what a reader may reserve,
  /// since a damaged count can claim billions. The whole count when the rest cannot be measured
  /// and the count is small.
  std::size_t ItemsWithin(const PlyElement& element, std::size_t count) const;

  /// Reads one value of a binary file into `buffer`, in the machine's byte order, straight from
  /// `in`. False when the data ends or the type is unknown.
  bool ReadBinaryItem(std::istream& in, PlyType type, void* buffer) const;
  /// Converts a value in memory, as `storePlyValue` does.
  static void StoreItem(void* destination, PlyType destinationType, const void* source,
                        PlyType sourceType);

 private:
  void WriteValue(double value, PlyType internalType, PlyType externalType);
  void EndProperty();
  std::optional<double> ReadValue(PlyType type);
  template <bool isBigEndian>
  bool ReadEachBinaryItem(const PlyElement& element, std::size_t count, const ItemTaker& take);
  /// Appends a property's values; a list's count first when `withCount`.
  bool AppendProperty(const PlyProperty& property, bool withCount, std::vector<double>& values);
  /// The next `size` bytes of the binary values, in the file's byte order; null past their end.
  const char* TakeBytes(std::size_t size);
  const char* RefillAndTake(std::size_t size);

  std::ostream* out_ = nullptr;
  std::istream* in_ = nullptr;
  PlyHeader header_;
  PlyElement* current_ = nullptr;
  /// Binary values read ahead of the caller: those from `blockNext_` to `blockEnd_` are still due.
  std::unique_ptr<char[]> block_;
  std::size_t blockNext_ = 0;
  std::size_t blockEnd_ = 0;
};

}  // namespace quiltmere
