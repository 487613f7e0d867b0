#include "image/ZeroedBuffer.h"

#include <cstdlib>
#include <new>

// Under AddressSanitizer the buffer comes from calloc, so that a write past
// its end is caught: a mapping rounded up to huge pages would hide it.
#if defined(__SANITIZE_ADDRESS__)
#define ZENTROVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTROVA_ADDRESS_SANITIZER 1
#endif
#endif

#if __has_include(<sys/mman.h>) && !defined(ZENTROVA_ADDRESS_SANITIZER)
#include <sys/mman.h>
#define ZENTROVA_HAVE_MMAP 1
#endif

namespace zentrova {

namespace {

#ifdef ZENTROVA_HAVE_MMAP
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A private anonymous mapping of `size` bytes, aligned to a huge page: map
// one huge page more than needed and give back the ends.
void* MapAligned(std::size_t size) {
  const std::size_t padded = size + kHugePage;
  void* mapped = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
  if (head != 0) munmap(start, head);
  const std::size_t tail = padded - head - size;
  if (tail != 0) munmap(start + head + size, tail);
  return start + head;
}
#endif

}  // namespace

ZeroedBuffer::ZeroedBuffer(std::size_t size) : m_size(size) {
#ifdef ZENTROVA_HAVE_MMAP
  // Less than half a huge page: plain pages, each zeroed when first touched.
  if (size > kHugePage / 2) {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (void* mapped = MapAligned(rounded)) {
#ifdef MADV_HUGEPAGE
      madvise(mapped, rounded, MADV_HUGEPAGE);  // a hint: without it, plain pages
#endif
      m_bytes = static_cast<std::uint8_t*>(mapped);
      m_mappedSize = rounded;
      return;
    }
  }
#endif
  // calloc hands out large blocks as fresh zero pages, without writing them.
  m_bytes = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  if (m_bytes == nullptr) throw std::bad_alloc();
}

ZeroedBuffer::~ZeroedBuffer() {
  if (m_mappedSize == 0) {
    std::free(m_bytes);
    return;
  }
#ifdef ZENTROVA_HAVE_MMAP
  munmap(m_bytes, m_mappedSize);
#endif
}

}  // namespace zentrova
