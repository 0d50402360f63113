// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the platform layer: an allocator that zeroes memory before releasing it,
// for scratch buffers that may hold a note's text while it is converted.
#include <cstddef>
#include <new>
#include <vector>

#include "platform/Security.h"

template <typename T> struct WipingAllocator
{
    using value_type = T;
    WipingAllocator() = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) noexcept { }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept
    {
        SecureZero(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <typename U> bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

template <typename T> using WipingVector = std::vector<T, WipingAllocator<T>>;
