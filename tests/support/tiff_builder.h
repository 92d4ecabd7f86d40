#pragma once
// Little-endian TIFF files built byte by byte, for the hostile ones no saver writes: tiles that
// all point at one compressed tile, thousands of pages, a strip length of zero.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace chromaline::test {

struct TiffField {
  std::uint16_t tag;
  std::uint16_t type;  // 3 SHORT, 4 LONG
  std::vector<std::uint32_t> values;
};

// A TIFF of one page per field list, the pages chained in order, after `data`, which starts at
// offset 8. Values that do not fit in an entry are stored after the directories.
inline std::vector<std::uint8_t> TiffFile(const std::vector<std::vector<TiffField>>& pages,
                                          const std::vector<std::uint8_t>& data) {
  // Sized up front and filled in place (an insert at the end trips GCC 12's bounds warning).
  std::vector<std::uint8_t> out(8 + data.size());
  out[0] = out[1] = 'I';
  out[2] = 42;
  std::copy(data.begin(), data.end(), out.begin() + 8);
  const auto put = [](std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + std::uint64_t(i)] = std::uint8_t(v >> (8 * i));
  };
  std::uint64_t directories = out.size();
  std::uint64_t size = directories;
  for (const auto& fields : pages) size += 2 + 12 * fields.size() + 4;
  std::vector<std::uint8_t> extra;
  out.resize(size);
  put(out, 4, std::uint32_t(directories), 4);
  std::uint64_t at = directories;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    put(out, at, std::uint32_t(pages[p].size()), 2);
    at += 2;
    for (const TiffField& f : pages[p]) {
      const int width = f.type == 3 ? 2 : 4;
      put(out, at, f.tag, 2);
      put(out, at + 2, f.type, 2);
      put(out, at + 4, std::uint32_t(f.values.size()), 4);
      if (f.values.size() * std::size_t(width) <= 4) {
        for (std::size_t i = 0; i < f.values.size(); ++i) {
          put(out, at + 8 + i * std::size_t(width), f.values[i], width);
        }
      } else {
        put(out, at + 8, std::uint32_t(size + extra.size()), 4);
        for (const std::uint32_t v : f.values) {
          extra.resize(extra.size() + std::size_t(width));
          put(extra, extra.size() - std::size_t(width), v, width);
        }
      }
      at += 12;
    }
    put(out, at, p + 1 < pages.size() ? std::uint32_t(at + 4) : 0, 4);
    at += 4;
  }
  out.resize(size + extra.size());
  std::copy(extra.begin(), extra.end(), out.begin() + static_cast<std::ptrdiff_t>(size));
  return out;
}

}  // namespace chromaline::test
