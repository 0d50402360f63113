// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrubAllocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// Replaces the C and C++ allocation functions, passing the real work to glibc's own entry points
// and searching blocks on their way out. Every replaced delete, and realloc when it gives up an
// old block, goes through free(), so ScanBeforeRelease is the one place where contents are
// checked. Watches and finds live in fixed arrays with atomic counters, shared by all threads. A
// caller registers its watches, resets the finds, switches scanning on and later collects the
// labels.
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

struct Needle
{
    // Held inline, so a watched secret never sits in a heap block of its own.
    unsigned char bytes[256];
    size_t size;
    const char* label;
};

constexpr int kMaxNeedles = 8;
constexpr size_t kMaxFinds = 256;

Needle g_needles[kMaxNeedles];
// Raised only after the entry is filled in. The release store in ScrubWatch pairs with the acquire
// load in the scan, so a counted needle is complete.
std::atomic<int> g_needleCount { 0 };
std::atomic<bool> g_scanning { false };
std::atomic<size_t> g_scanned { 0 };
const char* g_finds[kMaxFinds];
std::atomic<size_t> g_findCount { 0 };
// Per thread, so a free reached from within a scan skips scanning, while other threads still scan
// their own blocks.
thread_local bool t_scanning = false;

void ScanBeforeRelease(void* p)
{
    if (!p || !g_scanning.load(std::memory_order_relaxed) || t_scanning)
        return;
    t_scanning = true;
    // The usable size may exceed what was requested, so the slack at the end of the block is
    // searched as well.
    size_t size = malloc_usable_size(p);
    g_scanned.fetch_add(1, std::memory_order_relaxed);
    int count = g_needleCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const Needle& needle = g_needles[i];
        // An empty needle would match every block, so it is skipped.
        if (needle.size && memmem(p, size, needle.bytes, needle.size)) {
            // The atomic increment gives each find its own slot, even between threads. The counter
            // may run past 256, and finds beyond that are counted but not stored.
            size_t slot = g_findCount.fetch_add(1);
            if (slot < kMaxFinds)
                g_finds[slot] = needle.label;
        }
    }
    t_scanning = false;
}

void* AlignedAllocate(size_t size, size_t alignment)
{
    return __libc_memalign(alignment, size ? size : 1);
}

} // namespace

void ScrubWatch(const void* bytes, size_t size, const char* label)
{
    int index = g_needleCount.load();
    if (index >= kMaxNeedles || size > sizeof(Needle::bytes))
        std::abort();
    std::memcpy(g_needles[index].bytes, bytes, size);
    g_needles[index].size = size;
    g_needles[index].label = label;
    g_needleCount.store(index + 1, std::memory_order_release);
}

void ScrubClearWatches()
{
    // Dropping the count first keeps scans that start afterwards away from the entries being
    // wiped.
    g_needleCount.store(0);
    std::memset(g_needles, 0, sizeof g_needles);
}

void ScrubSetScanning(bool on)
{
    g_scanning.store(on);
}

std::vector<std::string> ScrubFinds()
{
    // Building the result allocates and frees, which must not add to the finds being read. The
    // earlier state is put back before returning.
    bool was = g_scanning.exchange(false);
    std::vector<std::string> finds;
    // The counter can be higher than the number of stored labels: 300 finds still give 256
    // entries.
    size_t count = std::min(g_findCount.load(), kMaxFinds);
    for (size_t i = 0; i < count; ++i)
        finds.emplace_back(g_finds[i]);
    g_scanning.store(was);
    return finds;
}

size_t ScrubScannedBlocks()
{
    return g_scanned.load();
}

void ScrubResetFinds()
{
    g_findCount.store(0);
    g_scanned.store(0);
}

// ---- the C allocator ----

extern "C" void* malloc(size_t size)
{
    return __libc_malloc(size);
}

extern "C" void free(void* p)
{
    ScanBeforeRelease(p);
    __libc_free(p);
}

extern "C" void* calloc(size_t count, size_t size)
{
    return __libc_calloc(count, size);
}

// Always moves, so that the released old block is scanned like any other.
extern "C" void* realloc(void* p, size_t size)
{
    if (!p)
        return __libc_malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    void* fresh = __libc_malloc(size);
    // On failure the old block is left alone and still belongs to the caller.
    if (!fresh)
        return nullptr;
    // The requested size is not recorded, but the usable size is never smaller. With 24 usable
    // bytes, growing to 100 copies 24 and shrinking to 10 copies 10.
    size_t old = malloc_usable_size(p);
    std::memcpy(fresh, p, old < size ? old : size);
    free(p);
    return fresh;
}

// ---- the C++ allocator ----

void* operator new(size_t size)
{
    // A request for 0 bytes must still give a distinct non-null pointer, so it becomes 1.
    void* p = __libc_malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return __libc_malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    void* p = AlignedAllocate(size, size_t(alignment));
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete[](void* p) noexcept
{
    free(p);
}
void operator delete(void* p, size_t) noexcept
{
    free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    free(p);
}
// Aligned blocks come from __libc_memalign, which ordinary free accepts, so they need no release
// path of their own.
void operator delete(void* p, std::align_val_t) noexcept
{
    free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    free(p);
}
