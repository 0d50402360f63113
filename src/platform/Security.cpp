// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Security.h"

#include <new>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

void DisableCoreDumps()
{
    // A core file or a debugger attach would expose the password and decrypted notes.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlimit none { 0, 0 };
    setrlimit(RLIMIT_CORE, &none);
}

bool LockMemory(void* p, size_t n)
{
    if (!p || n == 0)
        return false;
    return mlock(p, n) == 0;
}

void UnlockMemory(void* p, size_t n)
{
    if (p && n != 0)
        munlock(p, n);
}

namespace {

// From here on a buffer is mapped on its own: below it the heap's pages are reused anyway.
constexpr size_t kMappedBufferBytes = size_t(4) << 20;

} // namespace

void* AllocateSecretBuffer(size_t bytes, bool* zeroed)
{
    *zeroed = false;
    if (bytes < kMappedBufferBytes)
        return ::operator new(bytes);
    void* p = mmap(
        nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Populated at once: cheaper than a fault per page as the text is read in. (Huge
    // pages were tried: the compaction they start costs more than the faults they save.)
    // Leaving it out of core dumps is a hint; without it the memory works the same.
    (void)madvise(p, bytes, MADV_DONTDUMP);
    *zeroed = true;
    return p;
}

void ReleaseSecretBuffer(void* p, size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kMappedBufferBytes)
        ::operator delete(p);
    else
        munmap(p, bytes);
}

void SecureZero(void* p, size_t n)
{
    if (p && n != 0)
        explicit_bzero(p, n);
}

namespace {

#if defined(__x86_64__)
// The vector registers keep what the string and cipher routines last moved through them
// (a note's text); the dynamic loader's next lazy binding, in the C library's own calls,
// saves all of them on the stack. Every vector register is caller-saved, so these
// functions may zero them.
__attribute__((noinline)) void ZeroSseRegisters()
{
    __asm__ __volatile__("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\t"
                         "pxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
                         "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
                         "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
                         "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\t"
                         "pxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                         "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\t"
                         "pxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15" ::
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                         "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

__attribute__((noinline, target("avx"))) void ZeroAvxRegisters()
{
    __asm__ __volatile__("vzeroall" ::
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                         "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

__attribute__((noinline, target("avx512f"))) void ZeroAvx512Registers()
{
    __asm__ __volatile__("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                         "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                         "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                         "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                         "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                         "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                         "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                         "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                             : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22",
                         "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30",
                         "xmm31");
    __asm__ __volatile__("vzeroall" ::
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                         "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}
#endif

void ZeroVectorRegisters()
{
#if defined(__x86_64__)
    static const int kind = __builtin_cpu_supports("avx512f") ? 2
        : __builtin_cpu_supports("avx")                       ? 1
                                                              : 0;
    if (kind == 2)
        ZeroAvx512Registers();
    else if (kind == 1)
        ZeroAvxRegisters();
    else
        ZeroSseRegisters();
#endif
}

} // namespace

__attribute__((noinline)) void BurnStack(size_t bytes)
{
    // A variable-length frame below the caller's, zeroed where callees left their locals.
    char* frame = static_cast<char*>(__builtin_alloca(bytes));
    explicit_bzero(frame, bytes);
    __asm__ __volatile__("" : : "r"(frame) : "memory");
    // Last, as zeroing the frame itself goes through them.
    ZeroVectorRegisters();
}
