// The program's own allocation wrapper: every heap block goes through here, so the leak meter
// can count the bytes in use, and a failed request ends the run as a heap overflow.
#include <cstdlib>
#include <new>

#include "platform/backend.h"

namespace hatchlet {
namespace {

// Room in front of each block for its requested size, keeping the block's alignment.
constexpr size_t kHeader = 16;

int64_t bytes_in_use = 0;

// A request of n bytes counts as n + 4 rounded up to a multiple of 8, less 4.
int64_t CountedSize(size_t n) { return static_cast<int64_t>(((n + 4 + 7) & ~size_t{7}) - 4); }

void* Allocate(size_t n, const void* caller) {
  void* block = n <= SIZE_MAX - kHeader ? std::malloc(n + kHeader) : nullptr;
  if (block == nullptr) RaiseRunFailure(errors::kHeapOverflow, caller);
  *static_cast<size_t*>(block) = n;
  bytes_in_use += CountedSize(n);
  return static_cast<char*>(block) + kHeader;
}

void Release(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  bytes_in_use -= CountedSize(*static_cast<size_t*>(block));
  std::free(block);
}

}  // namespace

int32_t HeapInUse() { return static_cast<int32_t>(bytes_in_use); }

}  // namespace hatchlet

void* operator new(size_t n) { return hatchlet::Allocate(n, __builtin_return_address(0)); }
void* operator new[](size_t n) { return hatchlet::Allocate(n, __builtin_return_address(0)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  return hatchlet::Allocate(n, __builtin_return_address(0));
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  return hatchlet::Allocate(n, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { hatchlet::Release(p); }
void operator delete[](void* p) noexcept { hatchlet::Release(p); }
void operator delete(void* p, size_t) noexcept { hatchlet::Release(p); }
void operator delete[](void* p, size_t) noexcept { hatchlet::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { hatchlet::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { hatchlet::Release(p); }
