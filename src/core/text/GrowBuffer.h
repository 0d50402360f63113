#pragma once
// A growable byte buffer used as an array of fixed-size records or as a string pool.
// It grows in whole steps chosen by its user, already when new bytes would fill it
// exactly. Failures return false with ERROR_NOT_ENOUGH_MEMORY (or
// ERROR_INVALID_PARAMETER for a zero step or an append before Init); a failed
// growth keeps the bytes already stored.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class GrowBuffer
{
public:
    GrowBuffer() = default;
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;
    GrowBuffer(GrowBuffer&& other) noexcept;
    GrowBuffer& operator=(GrowBuffer&& other) noexcept;
    ~GrowBuffer() = default;

    // Allocates `initial` bytes; capacity = initial, used = 0. Frees any old data.
    [[nodiscard]] bool Init(size_t initial, size_t step);
    // Copies n bytes to the end; *offset (when given) gets where they were placed.
    [[nodiscard]] bool Append(const void* bytes, size_t n, size_t* offset = nullptr);
    // With release: frees the data and re-initialises with the initial size and step
    // (false when that allocation fails); without: used = 0, memory kept.
    [[nodiscard]] bool Clear(bool release);
    // Releases the data (Init again before the next Append).
    void Free();

    [[nodiscard]] uint8_t* Data() { return m_data.get(); }
    [[nodiscard]] const uint8_t* Data() const { return m_data.get(); }
    [[nodiscard]] size_t InitialSize() const { return m_initial; }
    [[nodiscard]] size_t Step() const { return m_step; }
    [[nodiscard]] size_t Capacity() const { return m_capacity; }
    [[nodiscard]] size_t Used() const { return m_used; }
    [[nodiscard]] size_t RecordCount(size_t recordSize) const
    {
        return recordSize ? m_used / recordSize : 0;
    }
    // A copy of record `index` of type T (trivially copyable); index < RecordCount.
    template <typename T> [[nodiscard]] T RecordAt(size_t index) const
    {
        T value;
        std::memcpy(&value, m_data.get() + index * sizeof(T), sizeof(T));
        return value;
    }
    // Appends one record of type T (trivially copyable).
    template <typename T> [[nodiscard]] bool AppendRecord(const T& value, size_t* offset = nullptr)
    {
        return Append(&value, sizeof(T), offset);
    }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_initial = 0;
    size_t m_step = 0;
    size_t m_capacity = 0;
    size_t m_used = 0;
};
