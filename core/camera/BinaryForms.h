#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <Eigen/Core>

#include "General/Common/RefPtr.h"
#include "core/camera/GraphCameras.h"
#include "core/camera/IdIndexedVector.h"
#include "core/camera/IntrinsicBase.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"

// The forms that calibration, camera-view and view-graph files share. A reading function fails its
// reader on content that makes no sense.

namespace quiltmere::core {

/// Reads the number that a file begins with, and logs when it is not the expected one.
bool readFileType(BinaryReader& reader, std::int32_t expected);

/// A vector or a matrix of doubles, row by row.
template <class Matrix>
void writeCoefficients(BinaryWriter& writer, const Matrix& matrix) {
  for (Eigen::Index row = 0; row < matrix.rows(); ++row) {
    for (Eigen::Index column = 0; column < matrix.cols(); ++column) {
      writer.Write<double>(matrix(row, column));
    }
  }
}

template <class Matrix>
void readCoefficients(BinaryReader& reader, Matrix& matrix) {
  for (Eigen::Index row = 0; row < matrix.rows(); ++row) {
    for (Eigen::Index column = 0; column < matrix.cols(); ++column) {
      reader.Read(matrix(row, column));
    }
  }
}

/// The same, after the number of coefficients.
template <class Matrix>
void writeMatrix(BinaryWriter& writer, const Matrix& matrix) {
  writer.WriteCount(matrix.size());
  writeCoefficients(writer, matrix);
}

template <class Matrix>
void readMatrix(BinaryReader& reader, Matrix& matrix) {
  if (reader.Read<std::int64_t>() != matrix.size()) reader.Fail();
  readCoefficients(reader, matrix);
}

/// A count, then each record by `writeRecord(writer, record)`.
template <class Records, class WriteRecord>
void writeRecords(BinaryWriter& writer, const Records& records, const WriteRecord& writeRecord) {
  writer.WriteCount(records.size());
  for (const auto& record : records) writeRecord(writer, record);
}

/// A count, then each record as `readRecord(reader)` gives it. No record in the file may be shorter
/// than `leastRecordBytes`.
template <class ReadRecord>
auto readRecords(BinaryReader& reader, std::size_t leastRecordBytes, const ReadRecord& readRecord) {
  const std::size_t count = reader.ReadCount(leastRecordBytes);
  std::vector<decltype(readRecord(reader))> records;
  records.reserve(count);
  while (records.size() < count && reader.Ok()) records.push_back(readRecord(reader));
  return records;
}

void writeIdPair(BinaryWriter& writer, const ViewPair& pair);

void writeViewPairs(BinaryWriter& writer, const std::set<ViewPair>& pairs);
std::set<ViewPair> readViewPairs(BinaryReader& reader);

/// The records, then the map from each id to the position of its record.
template <class T, class WriteRecord>
void writeIndexedRecords(BinaryWriter& writer, const IdIndexedVector<T>& records,
                         const WriteRecord& writeRecord) {
  writeRecords(writer, records, writeRecord);
  std::map<std::int32_t, std::int32_t> positions;
  std::int32_t position = 0;
  for (const T& record : records) positions[record.id] = position++;
  writeRecords(writer, positions, writeIdPair);
}

/// The stored map is not trusted: the records are indexed anew.
template <class ReadRecord>
auto readIndexedRecords(BinaryReader& reader, std::size_t leastRecordBytes,
                        const ReadRecord& readRecord) {
  constexpr std::size_t kEntryBytes = 2 * sizeof(std::int32_t);
  IdIndexedVector records(readRecords(reader, leastRecordBytes, readRecord));
  reader.Skip(reader.ReadCount(kEntryBytes) * kEntryBytes);
  return records;
}

/// A camera model, which may be null: its type, the photo's size and its parameters. One of an
/// unknown type, or with a wrong number of parameters, reads as null and does not fail the reader.
void writeIntrinsic(BinaryWriter& writer, const IntrinsicBase* intrinsic);
RefPtr<IntrinsicBase> readIntrinsic(BinaryReader& reader);

}  // namespace quiltmere::core
