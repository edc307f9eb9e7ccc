// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

// Replaces the global operator new and delete, so that each allocation through them adds one to
// AllocationCount. Plain forms take their memory from malloc, aligned forms from the platform's
// aligned allocator, and each delete form must return the block to the matching free. Frees are
// not counted, so the number only grows and a test compares two readings; direct calls of malloc
// do not show.
std::atomic<long> AllocationCount{0};

static void* CountedAllocate(std::size_t Size)
{
    // Relaxed order is enough, since only the total matters and no other data depends on it.
    AllocationCount.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, which would pass for exhausted memory here, so an
    // empty request takes one byte.
    void* P = std::malloc(Size == 0 ? 1 : Size);
    if (P == nullptr)
        throw std::bad_alloc();
    return P;
}

static void FreeAligned(void* P)
{
#ifdef _WIN32
    _aligned_free(P);
#else
    std::free(P);
#endif
}

static void* CountedAllocateAligned(std::size_t Size, std::align_val_t Alignment)
{
    AllocationCount.fetch_add(1, std::memory_order_relaxed);
    const std::size_t A = static_cast<std::size_t>(Alignment);
#ifdef _WIN32
    // Windows' C library has no aligned_alloc; its aligned blocks need their own free.
    void* P = _aligned_malloc(Size == 0 ? 1 : Size, A);
#else
    // The size is rounded up to a multiple of the alignment: 20 bytes at alignment 16 become 32,
    // and 0 becomes 16.
    void* P = std::aligned_alloc(A, ((Size == 0 ? 1 : Size) + A - 1) / A * A);
#endif
    if (P == nullptr)
        throw std::bad_alloc();
    return P;
}

void* operator new(std::size_t Size)
{
    return CountedAllocate(Size);
}
void* operator new[](std::size_t Size)
{
    return CountedAllocate(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try {
        return CountedAllocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
    try {
        return CountedAllocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t Size, std::align_val_t Alignment)
{
    return CountedAllocateAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
    return CountedAllocateAligned(Size, Alignment);
}

void operator delete(void* P) noexcept
{
    std::free(P);
}
void operator delete[](void* P) noexcept
{
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept
{
    std::free(P);
}
void operator delete[](void* P, std::size_t) noexcept
{
    std::free(P);
}
void operator delete(void* P, std::align_val_t) noexcept
{
    FreeAligned(P);
}
void operator delete[](void* P, std::align_val_t) noexcept
{
    FreeAligned(P);
}
void operator delete(void* P, std::size_t, std::align_val_t) noexcept
{
    FreeAligned(P);
}
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept
{
    FreeAligned(P);
}
void operator delete(void* P, const std::nothrow_t&) noexcept
{
    std::free(P);
}
void operator delete[](void* P, const std::nothrow_t&) noexcept
{
    std::free(P);
}
