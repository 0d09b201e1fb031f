#pragma once
// An allocator whose large blocks are pages of their own, taken from the system and handed
// back at once when freed: a block's memory is the same whatever the heap held before, and a
// long list does not stay in the heap after it is gone. Small blocks come from the heap.
#include <cstddef>
#include <cstdlib>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

template <class T>
struct TPageAllocator {
    using value_type = T;
    static constexpr std::size_t kPagedFrom = 256 << 10;

    TPageAllocator() noexcept = default;
    template <class U>
    TPageAllocator(const TPageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
#ifdef __linux__
        if (bytes >= kPagedFrom) {
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            return static_cast<T*>(p);
        }
#endif
        if (void* p = std::malloc(bytes ? bytes : 1)) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
#ifdef __linux__
        if (n * sizeof(T) >= kPagedFrom) {
            munmap(p, n * sizeof(T));
            return;
        }
#endif
        std::free(p);
    }
    template <class U>
    bool operator==(const TPageAllocator<U>&) const noexcept { return true; }
};
