// Advice to the kernel that a large buffer about to be filled be backed by
// huge pages where it allows them: each first touch of an ordinary page is a
// page fault, and on some virtual machines a fault costs as much as formatting
// a hundred numbers, so a table of many megabytes would spend most of its
// time faulting.  Advice only: the contents and every result stay the same.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace memory {

// Buffers smaller than this gain nothing (one huge page is 2 MiB).
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// Advises huge pages for the whole huge pages within [begin, begin + bytes),
// before they are first written.  Does nothing where the system has no such
// advice or the buffer holds no whole huge page.
inline void advise_huge_pages(const void* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t start = (first + HUGE_PAGE_BYTES - 1) & ~(std::uintptr_t{HUGE_PAGE_BYTES} - 1);
    const std::uintptr_t end = (first + bytes) & ~(std::uintptr_t{HUGE_PAGE_BYTES} - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

}  // namespace memory
