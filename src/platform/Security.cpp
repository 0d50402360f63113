#include "platform/Security.h"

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

void SecureZero(void* p, size_t n)
{
    if (p && n != 0)
        explicit_bzero(p, n);
}

__attribute__((noinline)) void BurnStack(size_t bytes)
{
    // A variable-length frame below the caller's, zeroed where callees left their locals.
    char* frame = static_cast<char*>(__builtin_alloca(bytes));
    explicit_bzero(frame, bytes);
    __asm__ __volatile__("" : : "r"(frame) : "memory");
}
