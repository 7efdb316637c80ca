#pragma once

#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/storage/BinaryWriter.h"

namespace quiltmere::mvs {

/// A record of a binary FBX file: a name, typed values and nested records.
class FbxRecord {
 public:
  static constexpr std::int32_t kVersion = 7500;

  /// Bytes that are not text.
  struct Raw {
    std::string_view bytes;
  };

  /// A record without a name stands for the whole file.
  explicit FbxRecord(std::string name = {}) : name_(std::move(name)) {}

  /// Appends a nested record; the reference stays valid.
  template <class... Values>
  FbxRecord& Add(std::string name, const Values&... values) {
    FbxRecord& child = children_.emplace_back(std::move(name));
    (child.Put(values), ...);
    child.valueCount_ = sizeof...(values);
    return child;
  }

  /// Adds the records by which readers recognise a file. They go with the footer of `WriteFile`.
  void AddFileIdentity();
  /// Writes the nested records as a file, which uses up their values.
  bool WriteFile(std::ostream& out);

 private:
  void Put(std::int32_t value) { PutTagged('I', value); }
  void Put(std::int64_t value) { PutTagged('L', value); }
  void Put(double value) { PutTagged('D', value); }
  void Put(std::string_view text) { PutBytes('S', text); }
  void Put(Raw raw) { PutBytes('R', raw.bytes); }
  void Put(const std::vector<std::int32_t>& values) { PutArray('i', values); }
  void Put(const std::vector<double>& values) { PutArray('d', values); }

  template <class T>
  void PutTagged(char type, T value) {
    values_.Write(type);
    values_.Write(value);
  }

  template <class T>
  void PutArray(char type, const std::vector<T>& values) {
    constexpr std::uint32_t kUncompressed = 0;
    PutTagged<std::uint32_t>(type, values.size());
    values_.Write(kUncompressed);
    values_.Write<std::uint32_t>(values.size() * sizeof(T));
    values_.WriteArray(values);
  }

  void PutBytes(char type, std::string_view bytes);

  bool HasEndMark() const { return !children_.empty() || valueCount_ == 0; }
  std::uint64_t Size() const;
  void Write(BinaryWriter& out);
  void WriteChildren(BinaryWriter& out);

  std::string name_;
  std::uint64_t valueCount_ = 0;
  BinaryWriter values_;
  std::list<FbxRecord> children_;
};

}  // namespace quiltmere::mvs
