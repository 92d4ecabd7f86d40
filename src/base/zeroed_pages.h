#pragma once
// An allocator for a large buffer that starts as zeros: it takes the memory from calloc, which
// hands out fresh pages already zeroed by the system, and leaves value-initialised elements
// unwritten. A 1600-line buffer of which a picture uses 200 lines then costs only the pages it
// touches, instead of a page fault and a fill for every page at creation.
// Only for a vector made at its full size and never grown after shrinking: value-initialising
// memory the vector has used before would leave its old bytes.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace chromaline {

template <typename T>
class ZeroedPagesAllocator {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>,
                "zero bytes must be a valid value-initialised T");

 public:
  using value_type = T;

  ZeroedPagesAllocator() = default;
  template <typename U>
  ZeroedPagesAllocator(const ZeroedPagesAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  // Value-initialisation writes nothing: calloc's memory is zero already.
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const ZeroedPagesAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace chromaline
