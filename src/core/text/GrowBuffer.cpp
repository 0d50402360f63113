/*
 * Stores bytes in one heap block and appends by copying, moving to a larger block when an append
 * would leave no free byte. Init has to succeed before the first Append, and again after Free.
 * Growth replaces the block, so pointers from Data() do not survive it, while the offsets that
 * Append reports stay valid.
 */
#include "text/GrowBuffer.h"

#include <limits>
#include <new>
#include <utility>

#include "platform/LastError.h"

namespace {

std::unique_ptr<uint8_t[]> Allocate(size_t n)
{
    // new[] of zero bytes still gives a distinct pointer, so Data() is never null
    // after a successful Init.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n ? n : 1]);
}

} // namespace

// The source is left without data and with a zero step, so Append on it fails until Init is
// called.
GrowBuffer::GrowBuffer(GrowBuffer&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_initial(std::exchange(other.m_initial, 0))
    , m_step(std::exchange(other.m_step, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_used(std::exchange(other.m_used, 0))
{ }

GrowBuffer& GrowBuffer::operator=(GrowBuffer&& other) noexcept
{
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_initial = std::exchange(other.m_initial, 0);
        m_step = std::exchange(other.m_step, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_used = std::exchange(other.m_used, 0);
    }
    return *this;
}

bool GrowBuffer::Init(size_t initial, size_t step)
{
    // The old data goes first, so it is lost even when the step is rejected or the allocation
    // fails.
    Free();
    if (step == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_initial = initial;
    m_step = step;
    m_data = Allocate(initial);
    if (!m_data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    m_capacity = initial;
    return true;
}

bool GrowBuffer::Append(const void* bytes, size_t n, size_t* offset)
{
    if (!m_data || m_step == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // Written as a subtraction because m_used + n could wrap around.
    if (n > kMax - m_used) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_t needed = m_used + n;
    // With capacity 100 and step 50, needing exactly 100 bytes adds one step (150), and needing
    // 160 adds two (200).
    if (needed >= m_capacity) {
        // Whole steps, and one more when the new bytes would fill the buffer exactly.
        size_t steps = (needed - m_capacity) / m_step + 1;
        // Dividing tests whether the new capacity would overflow without computing it.
        if (steps > (kMax - m_capacity) / m_step) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        size_t capacity = m_capacity + m_step * steps;
        // The old block stays in place until the new one exists, so a failed growth loses nothing.
        std::unique_ptr<uint8_t[]> fresh = Allocate(capacity);
        if (!fresh) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        if (m_used)
            std::memcpy(fresh.get(), m_data.get(), m_used);
        m_data = std::move(fresh);
        m_capacity = capacity;
    }
    // `bytes` must not point into this buffer, because a growth has already freed the old block
    // here. With n = 0 it is not read and may be null.
    if (n)
        std::memcpy(m_data.get() + m_used, bytes, n);
    if (offset)
        *offset = m_used;
    m_used += n;
    return true;
}

bool GrowBuffer::Clear(bool release)
{
    if (!release) {
        m_used = 0;
        return true;
    }
    // Free keeps the initial size and the step, so this also works on a buffer that was freed
    // after Init.
    size_t initial = m_initial;
    size_t step = m_step;
    return Init(initial, step);
}

void GrowBuffer::Free()
{
    m_data.reset();
    m_capacity = 0;
    m_used = 0;
}
