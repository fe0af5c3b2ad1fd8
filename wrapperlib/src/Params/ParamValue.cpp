#include "wrapperlib/src/Params/ParamValue.h"

#include "basictools/CLog.h"

#include <cstring>
#include <utility>

namespace Quorvel::WrapperLib {

namespace {

void LogFloatFromData()
{
    CLog::Instance()->Log("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
}

} // namespace

ParamValue::ParamValue() noexcept
{
    std::memset(mStorage.bytes, 0, sizeof(mStorage.bytes));
}

ParamValue::ParamValue(float value) noexcept
    : ParamValue()
{
    mStorage.value = value;
}

ParamValue::ParamValue(const void* bytes, std::uint64_t length)
    : ParamValue()
{
    StoreBytes(bytes, length);
}

ParamValue::ParamValue(const ParamValue& other)
    : ParamValue()
{
    if (other.IsFloat())
        mStorage.value = other.mStorage.value;
    else
        StoreBytes(other.GetData(), other.mSize);
}

ParamValue::ParamValue(ParamValue&& other) noexcept
    : mKind(other.mKind), mStorage(other.mStorage), mSize(other.mSize)
{
    other.mKind = kFloat;
    std::memset(other.mStorage.bytes, 0, sizeof(other.mStorage.bytes));
    other.mSize = 4;
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.IsFloat())
        SetFloat(other.mStorage.value);
    else
        StoreBytes(other.GetData(), other.mSize);
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeHeap();
    mKind = std::exchange(other.mKind, kFloat);
    mStorage = other.mStorage;
    mSize = std::exchange(other.mSize, 4);
    std::memset(other.mStorage.bytes, 0, sizeof(other.mStorage.bytes));
    return *this;
}

ParamValue::~ParamValue()
{
    FreeHeap();
}

void ParamValue::FreeHeap() noexcept
{
    if (mKind == kHeapData) {
        delete[] mStorage.heap.block;
        std::memset(mStorage.bytes, 0, sizeof(mStorage.bytes));
        mKind = kInlineData;
    }
}

void ParamValue::SetFloat(float value) noexcept
{
    FreeHeap();
    std::memset(mStorage.bytes, 0, sizeof(mStorage.bytes));
    mKind = kFloat;
    mStorage.value = value;
    mSize = 4;
}

float ParamValue::GetFloat() const
{
    if (IsFloat())
        return mStorage.value;
    LogFloatFromData();
    return 0.0f;
}

const std::uint8_t* ParamValue::GetData() const noexcept
{
    if (mKind == kHeapData)
        return mStorage.heap.block;
    return mStorage.bytes;
}

void ParamValue::StoreBytes(const void* bytes, std::uint64_t length)
{
    // The source may point into this value's own storage (a value assigned from itself, or
    // from its own bytes): every copy below reads the source before the storage is released.
    if (length <= kInlineCapacity) {
        std::uint8_t copy[kInlineCapacity] = {};
        if (bytes != nullptr && length > 0)
            std::memcpy(copy, bytes, length);
        FreeHeap();
        std::memcpy(mStorage.bytes, copy, sizeof(copy));
        mKind = kInlineData;
    } else if (mKind != kHeapData) {
        auto* block = new std::uint8_t[length];
        if (bytes != nullptr)
            std::memcpy(block, bytes, length);
        else
            std::memset(block, 0, length);
        mStorage.heap.block = block;
        mStorage.heap.capacity = length;
        mKind = kHeapData;
    } else {
        const std::uint64_t capacity = mStorage.heap.capacity;
        if (length <= capacity && capacity <= 2 * length) {
            if (bytes == nullptr)
                std::memset(mStorage.heap.block, 0, length);
            else if (bytes != mStorage.heap.block)
                std::memmove(mStorage.heap.block, bytes, length);
        } else {
            auto* block = new std::uint8_t[length];
            if (bytes != nullptr)
                std::memcpy(block, bytes, length);
            else
                std::memset(block, 0, length);
            delete[] mStorage.heap.block;
            mStorage.heap.block = block;
            mStorage.heap.capacity = length;
        }
    }
    mSize = length;
}

bool ParamValue::Equals(const ParamValue& other) const noexcept
{
    if (IsFloat() != other.IsFloat())
        return false;
    if (IsFloat())
        return mStorage.value == other.mStorage.value;
    return mSize == other.mSize && (mSize == 0 || std::memcmp(GetData(), other.GetData(), mSize) == 0);
}

bool ParamValue::EqualsFloat(float value) const noexcept
{
    return IsFloat() && mStorage.value == value;
}

bool ParamValue::DiffersFromFloat(float value) const noexcept
{
    return !IsFloat() || mStorage.value != value;
}

float GetParamValueFloat(const ParamValue* value)
{
    if (value == nullptr) {
        LogFloatFromData();
        return 0.0f;
    }
    return value->GetFloat();
}

} // namespace Quorvel::WrapperLib
