/*
 * Reads and writes PLY data over streams that the caller keeps alive, with header_ describing the
 * data in both directions. Writing goes from OpenForWriting through DescribeProperties and
 * ElementCount to WriteHeader, then value by value through WriteValue. Reading starts with
 * OpenForReading, which parses the header; SetupProperty may then choose the types wanted, and
 * data comes by property, by item or as one array. Binary data passes through block_, from which
 * TakeBytes hands out pieces, while text is read from the stream word by word. Values travel as
 * doubles between the file's type and the caller's.
 */
#include "foundation/ply/PlyFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <istream>
#include <ostream>
#include <utility>

#include "foundation/Guard.h"

namespace quiltmere {
namespace {

// Little-endian files are loaded as they are and big-endian ones reversed, which is right only
// where memory is little-endian too. Elsewhere the build stops here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "only big-endian values are reversed");

/// Large enough that a stream's call costs nothing beside the values it brings.
constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
/// Items reserved for beyond what a stream that cannot tell its length has at hand.
constexpr std::size_t kUnmeasuredItems = std::size_t{1} << 16;

/// A value read as its own type, or as a double, is already what its caller asked for.
bool convertsOnReading(const PlyProperty& property, PlyType internalType) {
  // Int32 read as UInt8 converts; Float32 read as Float64 does not, since values are handed on as
  // doubles anyway.
  return internalType != PlyType::Float64 && internalType != property.externalType;
}

/// How a property of fixed size is read by blocks.
struct ItemColumn {
  PlyType externalType;
  PlyType internalType;
  std::size_t size;
  bool converts;
};

/// A value that lies in the file's byte order.
template <bool isBigEndian>
double loadStored(const char* bytes, std::size_t size, PlyType type) {
  if constexpr (isBigEndian) {
    char reversed[sizeof(double)];
    std::reverse_copy(bytes, bytes + size, reversed);
    return loadPlyValue(reversed, type);
  } else {
    return loadPlyValue(bytes, type);
  }
}

// Turns packed numbers into doubles, which hold each of the types used here exactly. They are
// copied out bytewise because they may lie at addresses not aligned for Number.
template <bool isBigEndian, class Number>
void widen(const char* bytes, std::size_t n, double* out) {
  for (std::size_t i = 0; i < n; ++i, bytes += sizeof(Number)) {
    char stored[sizeof(Number)];
    if constexpr (isBigEndian) {
      std::reverse_copy(bytes, bytes + sizeof(Number), stored);
    } else {
      std::memcpy(stored, bytes, sizeof(Number));
    }
    Number number;
    std::memcpy(&number, stored, sizeof number);
    out[i] = number;
  }
}

/// The `n` values of one type that lie from `bytes` on, in the file's byte order.
template <bool isBigEndian>
void loadRun(const char* bytes, std::size_t n, PlyType type, double* out) {
  switch (type) {
    case PlyType::Int8:
      return widen<isBigEndian, std::int8_t>(bytes, n, out);
    case PlyType::Int16:
      return widen<isBigEndian, std::int16_t>(bytes, n, out);
    case PlyType::Int32:
      return widen<isBigEndian, std::int32_t>(bytes, n, out);
    case PlyType::UInt8:
      return widen<isBigEndian, std::uint8_t>(bytes, n, out);
    case PlyType::UInt16:
      return widen<isBigEndian, std::uint16_t>(bytes, n, out);
    case PlyType::UInt32:
      return widen<isBigEndian, std::uint32_t>(bytes, n, out);
    case PlyType::Float32:
      return widen<isBigEndian, float>(bytes, n, out);
    case PlyType::Float64:
      return widen<isBigEndian, double>(bytes, n, out);
    case PlyType::Unknown:
      break;
  }
  std::fill(out, out + n, 0.0);
}

/// Stores the values of `items` items, which lie in the file's byte order, from `out` on.
template <bool isBigEndian>
void takeItems(const char* bytes, std::size_t items, const std::vector<ItemColumn>& columns,
               double* out) {
  for (std::size_t i = 0; i < items; ++i) {
    for (const ItemColumn& column : columns) {
      const double value = loadStored<isBigEndian>(bytes, column.size, column.externalType);
      *out++ = column.converts ? convertPlyValue(value, column.internalType) : value;
      bytes += column.size;
    }
  }
}

/// The bytes that the stream holds from its place on, as far as it can tell, and whether they run
/// to its end: a stream that cannot seek tells only of those it has at hand.
std::pair<std::size_t, bool> bytesAhead(std::istream& in) {
  std::streambuf* const buffer = in.rdbuf();
  if (!buffer) return {0, false};
  // Some buffers that cannot seek say so by throwing.
  try {
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here != std::streampos(-1)) {
      const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
      // The old place is restored before the result is judged, so that reading can go on even when
      // the end is unknown.
      buffer->pubseekpos(here, std::ios::in);
      if (end != std::streampos(-1) && end >= here) {
        return {static_cast<std::size_t>(end - here), true};
      }
    }
    return {static_cast<std::size_t>(std::max<std::streamsize>(buffer->in_avail(), 0)), false};
  } catch (const std::exception&) {
    return {0, false};
  }
}

/// The fewest bytes that an item of the element takes.
std::size_t leastItemBytes(const PlyElement& element, PlyFormat format) {
  std::size_t bytes = 0;
  for (const PlyProperty& property : element.properties) {
    // A text value is a digit at least, and a blank or line end between it and the next.
    if (format == PlyFormat::Ascii) {
      bytes += 2;
    } else {
      // A list may be empty, so only its count is sure to be there. Three Float32 scalars need at
      // least 12 bytes in binary and 6 in text.
      bytes += plyTypeSize(property.kind == PlyPropertyKind::Scalar ? property.externalType
                                                                    : property.countExternalType);
    }
  }
  return bytes;
}

std::string asciiForm(double value, PlyType type) {
  constexpr int kDigits = 6;
  const bool isFloating = type == PlyType::Float32 || type == PlyType::Float64;
  return isFloating ? formatGeneral(value, kDigits) : formatFixed(value, 0);
}

}  // namespace

PlyFile::~PlyFile() {
  // The stream is flushed but neither closed nor deleted, so it must still exist here. A flush can
  // throw when the stream has exceptions turned on, and none may leave a destructor.
  if (out_) guarded([this] { out_->flush(); });
}

// The pointer leads into header_ and holds until the next OpenForWriting or OpenForReading
// replaces that. Of equal names the first is found.
PlyElement* PlyFile::FindElement(std::string_view name) {
  for (PlyElement& element : header_.elements) {
    if (element.name == name) return &element;
  }
  return nullptr;
}

bool PlyFile::OpenForWriting(std::ostream* out, const std::vector<std::string>& elementNames,
                             PlyFormat format) {
  out_ = out;
  current_ = nullptr;
  header_ = {};
  header_.format = format;
  for (const std::string& name : elementNames) header_.elements.push_back({name, 0, {}, {}});
  return true;
}

void PlyFile::DescribeProperties(std::string_view elementName,
                                 const std::vector<PlyProperty>& properties) {
  PutElementSetup(elementName);
  if (!current_) return;
  current_->properties.insert(current_->properties.end(), properties.begin(), properties.end());
  // storeFlags runs parallel to properties, so it grows with them; new entries start as true.
  current_->storeFlags.resize(current_->properties.size(), true);
}

PlyElement* PlyFile::ElementCount(std::string_view elementName, std::int32_t count) {
  PlyElement* const element = FindElement(elementName);
  // Has to be set before WriteHeader, which writes header_ as it stands at that moment.
  if (element) element->count = count;
  return element;
}

PlyElement* PlyFile::PutElementSetup(std::string_view elementName) {
  PlyElement* const element = FindElement(elementName);
  if (element) current_ = element;
  return element;
}

bool PlyFile::WriteHeader() {
  writePlyHeader(*out_, header_);
  return true;
}

void PlyFile::WriteByteProperty(const PlyProperty& property, std::uint8_t value) {
  WriteDoubleProperty(property, value);
}

void PlyFile::PutPropertyInt(const PlyProperty& property, std::int32_t value) {
  WriteDoubleProperty(property, value);
}

void PlyFile::PutPropertyFloat(const PlyProperty& property, float value) {
  WriteDoubleProperty(property, value);
}

void PlyFile::WriteDoubleProperty(const PlyProperty& property, double value) {
  if (property.kind == PlyPropertyKind::Scalar) {
    WriteValue(value, property.internalType, property.externalType);
  }
  EndProperty();
}

void PlyFile::PutPropertyIntList(const PlyProperty& property,
                                 const std::vector<std::int32_t>& values) {
  if (property.kind == PlyPropertyKind::List) {
    // Sends the count through both types, as WriteValue will. A UInt8 count cannot hold 300, so
    // such a list is not written at all, and the failbit makes later output fail too.
    const auto count = static_cast<double>(values.size());
    const double storedCount = convertPlyValue(convertPlyValue(count, property.countInternalType),
                                               property.countExternalType);
    // After a count that has wrapped round, no reader could find the next item.
    if (storedCount != count) return out_->setstate(std::ios::failbit);

    WriteValue(count, property.countInternalType, property.countExternalType);
    for (const std::int32_t value : values) {
      WriteValue(value, property.internalType, property.externalType);
    }
  }
  EndProperty();
}

void PlyFile::WriteValue(double value, PlyType internalType, PlyType externalType) {
  const std::size_t size = plyTypeSize(externalType);
  if (size == 0) return;
  // First to the caller's type, then by storePlyValue to the file's, as if the value had been held
  // in internalType.
  if (internalType != externalType) value = convertPlyValue(value, internalType);

  char bytes[sizeof(double)];
  // Text goes through the stored bytes too, so it shows the value as the external type holds it.
  storePlyValue(bytes, externalType, value);
  if (header_.format == PlyFormat::Ascii) {
    *out_ << asciiForm(loadPlyValue(bytes, externalType), externalType) << ' ';
    return;
  }
  if (header_.format == PlyFormat::BinaryBigEndian) std::reverse(bytes, bytes + size);
  out_->write(bytes, static_cast<std::streamsize>(size));
}

void PlyFile::EndProperty() {
  // In text the line ends after each property, not each item. Reading here takes any white space
  // as a separator.
  if (header_.format == PlyFormat::Ascii) out_->put('\n');
}

bool PlyFile::OpenForReading(std::istream* in) {
  in_ = in;
  current_ = nullptr;
  // Forgets what was read ahead from an earlier stream.
  blockNext_ = blockEnd_ = 0;
  const auto header = readPlyHeader(*in);
  header_ = header.value_or(PlyHeader());
  return header.has_value();
}

const char* PlyFile::SetupElementRead(int index, int* count) {
  // An index out of range leaves count untouched. The returned name belongs to header_ and lasts
  // until the next open.
  if (index < 0 || static_cast<std::size_t>(index) >= header_.elements.size()) return nullptr;
  current_ = &header_.elements[index];
  *count = current_->count;
  return current_->name.c_str();
}

// Records which types the caller wants for the first property of that name; its kind and external
// types stay those of the file. It works on the current element, so SetupElementRead comes first.
// An unknown name changes nothing.
void PlyFile::SetupProperty(const PlyProperty& request) {
  for (std::size_t index = 0; current_ && index < current_->properties.size(); ++index) {
    PlyProperty& property = current_->properties[index];
    if (property.name != request.name) continue;
    property.internalType = request.internalType;
    property.offset = request.offset;
    property.countInternalType = request.countInternalType;
    property.countOffset = request.countOffset;
    current_->storeFlags[index] = true;
    return;
  }
}

// Gives the values alone: a list of three yields three numbers without the count, and an empty
// list yields none and still succeeds.
bool PlyFile::ReadProperty(const PlyProperty& property, std::vector<double>& values) {
  values.clear();
  return AppendProperty(property, false, values);
}

// Calls take once per item, with the values in property order and each list led by its count:
// scalars 5 and 6 and a list of 7 and 8 arrive as 5, 6, 2, 7, 8. The vector is used again for the
// next item. False means that a value could not be read or that take returned false.
bool PlyFile::ReadEachItem(const PlyElement& element, std::size_t count, const ItemTaker& take) {
  if (header_.format == PlyFormat::BinaryLittleEndian) {
    return ReadEachBinaryItem<false>(element, count, take);
  }
  if (header_.format == PlyFormat::BinaryBigEndian) {
    return ReadEachBinaryItem<true>(element, count, take);
  }
  std::vector<double> values;
  for (std::size_t item = 0; item < count; ++item) {
    values.clear();
    for (const PlyProperty& property : element.properties) {
      if (!AppendProperty(property, true, values)) return false;
    }
    if (!take(values)) return false;
  }
  return true;
}

template <bool isBigEndian>
bool PlyFile::ReadEachBinaryItem(const PlyElement& element, std::size_t count,
                                 const ItemTaker& take) {
  // Neighbouring scalars of one type are taken as one run, with one dispatch on their type.
  struct Run {
    ItemColumn value;
    /// The number of scalars, or 0 for a list.
    std::size_t scalars;
    PlyType countType;
    std::size_t countSize;
  };
  std::vector<Run> runs;
  // Three Float32 scalars followed by three UInt8 ones make two runs of 3 instead of six separate
  // reads.
  for (const PlyProperty& property : element.properties) {
    const bool isList = property.kind != PlyPropertyKind::Scalar;
    const ItemColumn value = {property.externalType, property.internalType,
                              plyTypeSize(property.externalType),
                              convertsOnReading(property, property.internalType)};
    const std::size_t countSize = isList ? plyTypeSize(property.countExternalType) : 0;
    // Without a size, the place of everything behind the property would be unknown, so this fails
    // before any byte is taken.
    if (value.size == 0 || (isList && countSize == 0)) return false;
    // A scalar must not join the run of a list before it, which scalars != 0 prevents. The
    // internal types must agree as well, since a run is converted as one.
    if (!isList && !runs.empty() && runs.back().scalars != 0 &&
        runs.back().value.externalType == value.externalType &&
        runs.back().value.internalType == value.internalType) {
      ++runs.back().scalars;
    } else {
      runs.push_back({value, isList ? 0U : 1U, property.countExternalType, countSize});
    }
  }

  const auto load = [](const ItemColumn& column, const char* bytes, std::size_t n, double* out) {
    loadRun<isBigEndian>(bytes, n, column.externalType, out);
    if (!column.converts) return;
    for (double* value = out; value < out + n; ++value) {
      *value = convertPlyValue(*value, column.internalType);
    }
  };
  // Filled by place rather than appended: this loop runs for every item of a point set.
  std::vector<double> values;
  for (std::size_t item = 0; item < count; ++item) {
    std::size_t filled = 0;
    for (const Run& run : runs) {
      const std::size_t size = run.value.size;
      if (run.scalars != 0) {
        const char* const bytes = TakeBytes(run.scalars * size);
        if (!bytes) return false;
        values.resize(filled + run.scalars);
        load(run.value, bytes, run.scalars, values.data() + filled);
        filled += run.scalars;
        continue;
      }
      const char* const countBytes = TakeBytes(run.countSize);
      if (!countBytes) return false;
      const auto items = truncateTo<std::uint32_t>(
          loadStored<isBigEndian>(countBytes, run.countSize, run.countType));
      if (!items) return false;
      values.resize(filled + 1);
      values[filled++] = *items;
      // A list longer than a block, or one whose count is damaged, goes a value at a time.
      const char* const bytes = *items <= kBlockBytes / size ? TakeBytes(*items * size) : nullptr;
      // Dividing the block size, instead of multiplying the count, rules out overflow: of 4-byte
      // values at most 16384 come at once. A TakeBytes that failed has used up nothing, so the
      // loop below starts at the first value and fails where the data ends.
      if (bytes) {
        values.resize(filled + *items);
        load(run.value, bytes, *items, values.data() + filled);
        filled += *items;
        continue;
      }
      for (std::uint32_t i = 0; i < *items; ++i) {
        const char* const itemBytes = TakeBytes(size);
        if (!itemBytes) return false;
        values.resize(filled + 1);
        load(run.value, itemBytes, 1, values.data() + filled++);
      }
    }
    values.resize(filled);
    if (!take(values)) return false;
  }
  return true;
}

// Adds to what values already holds and treats a scalar as a list of one. After a failure the
// values read so far remain there, and the caller has to deal with them.
bool PlyFile::AppendProperty(const PlyProperty& property, bool withCount,
                             std::vector<double>& values) {
  std::optional<std::uint32_t> count = 1;
  if (property.kind != PlyPropertyKind::Scalar) {
    const auto stored = ReadValue(property.countExternalType);
    count = stored ? truncateTo<std::uint32_t>(*stored) : std::nullopt;
    if (count && withCount) values.push_back(*count);
  }
  if (!count) return false;

  const bool converts = convertsOnReading(property, property.internalType);
  // The list grows with what is really there, since the count may be damaged.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto value = ReadValue(property.externalType);
    if (!value) return false;
    values.push_back(converts ? convertPlyValue(*value, property.internalType) : *value);
  }
  return true;
}

// Limits what is reserved, so that a damaged count cannot claim huge memory: 1200 bytes ahead at
// 12 bytes an item allow 100 items, however large count is. When the end cannot be seen, the limit
// is at least kUnmeasuredItems, but still no more than count.
std::size_t PlyFile::ItemsWithin(const PlyElement& element, std::size_t count) const {
  const std::size_t itemBytes = leastItemBytes(element, header_.format);
  if (!in_ || itemBytes == 0) return std::min(count, kUnmeasuredItems);
  const auto [bytes, toEnd] = bytesAhead(*in_);
  // The last value of a text file needs nothing after it.
  const std::size_t ahead =
      blockEnd_ - blockNext_ + bytes + (header_.format == PlyFormat::Ascii ? 1 : 0);
  return std::min(count, toEnd ? ahead / itemBytes : std::max(ahead / itemBytes, kUnmeasuredItems));
}

// Stores item after item: with c properties, value k of item i lies at i * c + k. A list or a type
// without size gives false and no values. When the data ends early the result is false too, but
// the whole items read until then stay in values.
bool PlyFile::ReadItems(const PlyElement& element, std::size_t count, std::vector<double>& values) {
  values.clear();
  std::vector<ItemColumn> columns;
  std::size_t itemBytes = 0;
  for (const PlyProperty& property : element.properties) {
    const std::size_t size = plyTypeSize(property.externalType);
    if (property.kind != PlyPropertyKind::Scalar || size == 0) return false;
    columns.push_back({property.externalType, property.internalType, size,
                       convertsOnReading(property, property.internalType)});
    itemBytes += size;
  }
  // Without properties there is nothing to read, and the division below would be by zero.
  if (itemBytes == 0) return true;

  const bool isBinary = header_.format == PlyFormat::BinaryLittleEndian ||
                        header_.format == PlyFormat::BinaryBigEndian;
  // Zero means reading value by value: for text, and for items larger than a block, which
  // TakeBytes could not hand out in one piece.
  std::size_t itemsInBlock = isBinary ? kBlockBytes / itemBytes : 0;
  values.reserve(ItemsWithin(element, count) * columns.size());
  std::vector<double> item;
  for (std::size_t done = 0; done < count;) {
    if (itemsInBlock == 0) {
      for (const PlyProperty& property : element.properties) {
        if (!ReadProperty(property, item)) {
          // An item cut short is none: what came of it goes.
          values.resize(done * columns.size());
          return false;
        }
        values.push_back(item.front());
      }
      ++done;
      continue;
    }
    // The values grow with the data, since the count may be damaged.
    std::size_t items = std::min(itemsInBlock, count - done);
    const char* bytes = TakeBytes(items * itemBytes);
    // With 40 bytes left and items of 12, the larger request fails but keeps the bytes. From then
    // on items are taken singly: three succeed, and the fourth ends the loop with false.
    if (!bytes) {
      // Near the end of a file that is cut short, the whole items that are there still count.
      itemsInBlock = items = 1;
      bytes = TakeBytes(itemBytes);
      if (!bytes) return false;
    }
    const std::size_t filled = values.size();
    // The room is made first, since takeItems writes through a bare pointer.
    values.resize(filled + items * columns.size());
    if (header_.format == PlyFormat::BinaryBigEndian) {
      takeItems<true>(bytes, items, columns, values.data() + filled);
    } else {
      takeItems<false>(bytes, items, columns, values.data() + filled);
    }
    done += items;
  }
  return true;
}

std::optional<double> PlyFile::ReadValue(PlyType type) {
  const std::size_t size = plyTypeSize(type);
  // Without a known size or format there is no telling how many bytes to take, so none are.
  if (size == 0 || header_.format == PlyFormat::None) return std::nullopt;
  if (header_.format == PlyFormat::Ascii) {
    std::string word;
    *in_ >> word;
    return parseNumber<double>(word);
  }
  const char* const stored = TakeBytes(size);
  if (!stored) return std::nullopt;
  if (header_.format == PlyFormat::BinaryLittleEndian) return loadPlyValue(stored, type);
  char bytes[sizeof(double)];
  std::reverse_copy(stored, stored + size, bytes);
  return loadPlyValue(bytes, type);
}

// Hands out the next bytes, or null, using up nothing, when too few are left. size must not exceed
// kBlockBytes. The pointer holds only until the next call, which may move the block's content, so
// callers load their values at once.
const char* PlyFile::TakeBytes(std::size_t size) {
  if (blockEnd_ - blockNext_ < size) return RefillAndTake(size);
  const char* const bytes = block_.get() + blockNext_;
  blockNext_ += size;
  return bytes;
}

const char* PlyFile::RefillAndTake(std::size_t size) {
  if (!block_) block_ = std::make_unique<char[]>(kBlockBytes);
  const std::size_t kept = blockEnd_ - blockNext_;
  // The unused bytes may overlap their new place, which memmove allows. With 5 left and 12 wanted,
  // the 5 move to the front, up to 65531 more follow, and blockNext_ becomes 12.
  std::memmove(block_.get(), block_.get() + blockNext_, kept);
  in_->read(block_.get() + kept, static_cast<std::streamsize>(kBlockBytes - kept));
  blockNext_ = 0;
  // A read that meets the end of the stream sets failbit even though bytes arrived, so gcount
  // decides and not the stream's state.
  blockEnd_ = kept + static_cast<std::size_t>(in_->gcount());
  if (blockEnd_ < size) return nullptr;
  blockNext_ = size;
  return block_.get();
}

// Reads straight from in and not from block_, so bytes already read ahead from the same stream are
// not seen here. buffer needs room for the whole type and receives the value in this machine's
// byte order.
bool PlyFile::ReadBinaryItem(std::istream& in, PlyType type, void* buffer) const {
  const std::size_t size = plyTypeSize(type);
  char* const bytes = static_cast<char*>(buffer);
  if (size == 0 || !in.read(bytes, static_cast<std::streamsize>(size))) return false;
  if (header_.format == PlyFormat::BinaryBigEndian) std::reverse(bytes, bytes + size);
  return true;
}

void PlyFile::StoreItem(void* destination, PlyType destinationType, const void* source,
                        PlyType sourceType) {
  // The source is loaded before the destination is written, so both may be the same place.
  storePlyValue(destination, destinationType, loadPlyValue(source, sourceType));
}

}  // namespace quiltmere
