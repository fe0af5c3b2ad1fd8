#pragma once

#include <cstddef>
#include <cstdint>

namespace Quorvel::WrapperLib {

// The value of a plug-in parameter: a float, or a block of data bytes. Blocks of up to 16 bytes
// live inside the value, so floats and short records never allocate.
class ParamValue
{
public:
    enum Kind : std::int32_t
    {
        kFloat = 1,
        kHeapData = 2,
        kInlineData = 3,
    };

    static constexpr std::uint64_t kInlineCapacity = 16;

    ParamValue() noexcept;
    explicit ParamValue(float value) noexcept;
    ParamValue(const void* bytes, std::uint64_t length);
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ~ParamValue();

    void SetFloat(float value) noexcept;
    // The float; a data value logs an error and reads as 0.
    float GetFloat() const;
    bool IsFloat() const noexcept { return mKind == kFloat; }
    Kind GetKind() const noexcept { return mKind; }

    // Heap block, inline bytes, or the float's four bytes.
    const std::uint8_t* GetData() const noexcept;
    std::uint64_t GetSize() const noexcept { return mSize; }
    // Capacity of the heap block; 0 unless the value holds one.
    std::uint64_t GetHeapCapacity() const noexcept { return mKind == kHeapData ? mStorage.heap.capacity : 0; }

    // Becomes data of `length` bytes, copied from `bytes` or zero when `bytes` is null. A heap
    // block is kept while the length fits it and fills at least half of it.
    void StoreBytes(const void* bytes, std::uint64_t length);

    bool Equals(const ParamValue& other) const noexcept;
    bool EqualsFloat(float value) const noexcept;
    bool DiffersFromFloat(float value) const noexcept;

    bool operator==(const ParamValue& other) const noexcept { return Equals(other); }

private:
    void FreeHeap() noexcept;

    Kind mKind = kFloat;
    union Storage
    {
        float value;
        struct
        {
            std::uint8_t* block;
            std::uint64_t capacity;
        } heap;
        std::uint8_t bytes[kInlineCapacity];
    } mStorage;
    std::uint64_t mSize = 4;
};

// ParamValue::GetFloat through a pointer; null reads like a data value.
float GetParamValueFloat(const ParamValue* value);

} // namespace Quorvel::WrapperLib
