#include "driver/netcdf_classic_extent.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace driver {

namespace {

constexpr std::uint64_t overflow = std::numeric_limits<std::uint64_t>::max();

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > overflow / a) return overflow;
  return a * b;
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return b > overflow - a ? overflow : a + b; }

std::uint64_t padded(std::uint64_t n) { return n == overflow ? overflow : plus(n, (4 - n % 4) % 4); }

// Bytes of one value of each external type (1 byte to 8-byte integers).
std::uint64_t type_bytes(std::uint64_t type) {
  switch (type) {
    case 1: case 2: case 7: return 1;   // byte, char, unsigned byte
    case 3: case 8: return 2;           // short, unsigned short
    case 4: case 5: case 9: return 4;   // int, float, unsigned int
    case 6: case 10: case 11: return 8; // double, 64-bit integers
    default: return 0;
  }
}

// Reads the header's big-endian numbers from the front; `short_of_bytes`
// once a read would go beyond the bytes given.
class HeaderCursor {
 public:
  // `file_bytes`: the bytes of the whole file from the cursor's start.
  HeaderCursor(std::string_view bytes, std::uint64_t file_bytes, bool wide_counts)
      : bytes_(bytes), file_bytes_(file_bytes), wide_(wide_counts) {}

  bool short_of_bytes = false;
  bool beyond_end = false;  // the header needs more bytes than the file holds

  // Bytes of a count: 8 in CDF-5, else 4.
  std::uint64_t count_bytes() const { return wide_ ? 8 : 4; }

  // Whether the rest of the file can hold `n` entries of at least `each`
  // bytes; where it cannot, the reading stops here.
  bool room_for(std::uint64_t n, std::uint64_t each) {
    if (times(n, each) <= file_bytes_ - std::min<std::uint64_t>(at_, file_bytes_)) return true;
    stop_beyond_end();
    return false;
  }

  std::uint64_t number(std::size_t width) {
    if (!room_for(1, width)) return 0;
    if (bytes_.size() - at_ < width || at_ > bytes_.size()) {
      short_of_bytes = true;
      at_ = bytes_.size();
      return 0;
    }
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < width; ++i) n = n << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += width;
    return n;
  }
  // A count: 8 bytes in CDF-5, else 4.
  std::uint64_t count() { return number(wide_ ? 8 : 4); }
  void skip(std::uint64_t n) {
    if (!room_for(n, 1)) return;
    if (n > bytes_.size() - at_) {
      short_of_bytes = true;
      at_ = bytes_.size();
      return;
    }
    at_ += static_cast<std::size_t>(n);
  }
  // A name: its length, then its characters padded to 4 bytes. A name is
  // never empty.
  void skip_name() {
    const std::uint64_t n = count();
    if (n == 0) fail();
    skip(padded(n));
  }
  // A list's tag and number of elements (both zero for an absent list),
  // each element at least `each` bytes.
  std::uint64_t list(std::uint64_t tag, std::uint64_t each) {
    const std::uint64_t t = number(4), n = count();
    if (t != tag && !(t == 0 && n == 0)) fail();
    if (t != tag || !room_for(n, each)) return 0;
    return n;
  }
  // An attribute list, passed over. An attribute takes a name (a count
  // and 4 bytes), a type and a count of values.
  void skip_attributes() {
    const std::uint64_t n = list(0x0C, 2 * count_bytes() + 8);
    for (std::uint64_t i = 0; i < n && !short_of_bytes && !bad; ++i) {
      skip_name();
      const std::uint64_t type = number(4), values = count();
      if (type_bytes(type) == 0) fail();
      skip(padded(times(values, type_bytes(type))));
    }
  }

  bool bad = false;  // not a classic header
  // What the bytes hold is no classic header; past their end nothing can be
  // told yet.
  void fail() { bad = bad || !short_of_bytes; }

 private:
  void stop_beyond_end() {
    beyond_end = true;
    short_of_bytes = true;
    at_ = bytes_.size();
  }

  std::string_view bytes_;
  std::uint64_t file_bytes_;
  bool wide_;
  std::size_t at_ = 0;
};

}  // namespace

ClassicExtent classic_extent(std::string_view bytes, std::uint64_t file_size) {
  ClassicExtent extent;
  if (bytes.size() < 4) {
    // The first bytes of a classic file, cut short; an empty file is none.
    if (!bytes.empty() && std::string_view("CDF").starts_with(bytes.substr(0, 3)))
      extent.kind = ClassicExtent::Kind::need_more;
    return extent;
  }
  const char version = bytes[3];
  if (!bytes.starts_with("CDF") || (version != 1 && version != 2 && version != 5)) return extent;
  HeaderCursor h(bytes.substr(4), std::max<std::uint64_t>(file_size, bytes.size()) - 4, version == 5);
  const std::uint64_t numrecs = h.count();
  const bool streaming = numrecs == (version == 5 ? overflow : 0xFFFFFFFFu);
  const std::uint64_t count_bytes = h.count_bytes();

  // A dimension takes a name (a count and 4 bytes) and a length.
  std::vector<std::uint64_t> dim_lengths;
  const std::uint64_t ndims = h.list(0x0A, 2 * count_bytes + 4);
  for (std::uint64_t i = 0; i < ndims && !h.short_of_bytes && !h.bad; ++i) {
    h.skip_name();
    dim_lengths.push_back(h.count());
  }
  h.skip_attributes();

  std::vector<ClassicVariable>& vars = extent.variables;
  // A variable takes a name, a count of dimensions, an attribute list (a
  // tag and a count), a type, a size and a place (4 bytes in CDF-1).
  const std::uint64_t nvars = h.list(0x0B, 4 * count_bytes + 12 + (version == 1 ? 4 : 8));
  for (std::uint64_t i = 0; i < nvars && !h.short_of_bytes && !h.bad; ++i) {
    h.skip_name();
    const std::uint64_t rank = h.count();
    if (!h.room_for(rank, count_bytes)) break;
    ClassicVariable v;
    v.slice = 1;
    for (std::uint64_t d = 0; d < rank && !h.short_of_bytes; ++d) {
      const std::uint64_t id = h.count();
      if (id >= dim_lengths.size()) {
        h.fail();
        break;
      }
      if (dim_lengths[id] == 0 && d == 0) {
        v.record = true;
      } else {
        v.slice = times(v.slice, dim_lengths[id]);
      }
    }
    h.skip_attributes();
    const std::uint64_t bytes_per_value = type_bytes(h.number(4));
    if (bytes_per_value == 0) h.fail();
    v.slice = times(v.slice, bytes_per_value);
    (void)h.count();  // vsize, which a large variable cannot hold: the slice is computed instead
    v.begin = h.number(version == 1 ? 4 : 8);
    vars.push_back(v);
  }
  if (h.short_of_bytes || h.bad) {
    extent.kind = h.beyond_end       ? ClassicExtent::Kind::beyond_end
                  : h.short_of_bytes ? ClassicExtent::Kind::need_more
                                     : ClassicExtent::Kind::damaged;
    vars.clear();
    return extent;
  }

  // One record holds a slice of every record variable, each padded to 4
  // bytes, unless it is the only one.
  std::uint64_t record_bytes = 0, record_vars = 0;
  for (const ClassicVariable& v : vars) {
    if (!v.record) continue;
    ++record_vars;
    record_bytes = plus(record_bytes, padded(v.slice));
  }
  if (record_vars == 1)
    for (const ClassicVariable& v : vars)
      if (v.record) record_bytes = v.slice;
  extent.record_bytes = record_bytes;
  extent.kind = ClassicExtent::Kind::known;
  extent.streaming = streaming && record_vars > 0;
  for (const ClassicVariable& v : vars) {
    std::uint64_t end = v.begin;
    if (!v.record) {
      end = plus(end, v.slice);
    } else if (numrecs > 0) {
      end = plus(plus(end, times(numrecs - 1, record_bytes)), v.slice);
    }
    extent.end = std::max(extent.end, end);
  }
  return extent;
}

}  // namespace driver
