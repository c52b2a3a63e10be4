// The machine's memory as the DPMI host hands it out: a fixed amount, of which each heap block
// takes its whole size. The C library's allocation calls of the program reach this file through
// the linker (--wrap), so that the free figure follows every block taken and given back, at the
// allocator's own granularity; a request beyond the memory left fails as it would on DOS.
#include <malloc.h>

#include <cstddef>
#include <cstdint>

#include "standins/dosx/dosx_standin.h"

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace dosx_standin {
namespace {

constexpr size_t kMachineMemory = 64 * 1024 * 1024;

size_t taken = 0;

void* Took(void* block) {
  if (block == nullptr) return nullptr;
  size_t size = malloc_usable_size(block);
  if (taken + size > kMachineMemory) {
    __real_free(block);
    return nullptr;
  }
  taken += size;
  return block;
}

// Whether a block may grow to `size` bytes within the memory left.
bool Fits(void* block, size_t size) {
  size_t old_size = block != nullptr ? malloc_usable_size(block) : 0;
  return taken - old_size + size <= kMachineMemory;
}

void Counted(void* block) {
  if (block != nullptr) taken += malloc_usable_size(block);
}

void Gave(void* block) {
  if (block == nullptr) return;
  size_t size = malloc_usable_size(block);
  taken = size < taken ? taken - size : 0;
}

}  // namespace

uint32_t FreeMemoryBytes() { return static_cast<uint32_t>(kMachineMemory - taken); }

}  // namespace dosx_standin

extern "C" {

void* __wrap_malloc(size_t size) { return dosx_standin::Took(__real_malloc(size)); }

void* __wrap_calloc(size_t count, size_t size) {
  return dosx_standin::Took(__real_calloc(count, size));
}

void* __wrap_realloc(void* block, size_t size) {
  if (!dosx_standin::Fits(block, size)) return nullptr;  // the old block stays
  dosx_standin::Gave(block);
  void* moved = __real_realloc(block, size);
  dosx_standin::Counted(moved != nullptr ? moved : block);
  return moved;
}

void __wrap_free(void* block) {
  dosx_standin::Gave(block);
  __real_free(block);
}

}  // extern "C"
