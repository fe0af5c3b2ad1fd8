#include "wrapperlib/src/VST3/StandaloneHostNotifier.h"

namespace Quorvel::JuceQuorvelLib {

void StandaloneHostNotifier::NotifyOrStore(std::int32_t kind, const void* bytes, std::size_t length)
{
    if (mListener != nullptr)
    {
        mListener->Notify(kind, bytes);
        return;
    }
    auto& pending = mPending[kind];
    pending.clear();
    if (bytes != nullptr && length > 0)
    {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        pending.assign(first, first + length);
    }
}

void StandaloneHostNotifier::NotifyEmpty(std::int32_t kind) { NotifyOrStore(kind, nullptr, 0); }

void StandaloneHostNotifier::NotifyText(std::int32_t kind, const std::string& text)
{
    if (text.empty())
        NotifyEmpty(kind);
    else
        NotifyOrStore(kind, text.c_str(), text.size() + 1);
}

void StandaloneHostNotifier::NotifyTextIfListening(std::int32_t kind, const std::string& text)
{
    // A port name only means something to a host that listens now.
    if (text.empty())
        NotifyEmpty(kind);
    else if (mListener != nullptr)
        mListener->Notify(kind, text.c_str());
}

void StandaloneHostNotifier::NotifyHostKind4(bool flag)
{
    const std::uint8_t byte = flag ? 1 : 0;
    NotifyOrStore(4, &byte, 1);
}

void StandaloneHostNotifier::NotifyHostKind8(bool first, bool second)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(first ? 1 : 0), static_cast<std::uint8_t>(second ? 1 : 0)};
    NotifyOrStore(8, bytes, 2);
}

void StandaloneHostNotifier::NotifyHostKind3(void* pointer, std::intptr_t value)
{
    if (mListener == nullptr)
        return;
    const std::intptr_t pair[2] = {reinterpret_cast<std::intptr_t>(pointer), value};
    mListener->Notify(3, pair);
}

void StandaloneHostNotifier::NotifyHostKind9(float value) { NotifyOrStore(9, &value, sizeof(value)); }

void StandaloneHostNotifier::NotifyHostKind10(std::int32_t value) { NotifyOrStore(10, &value, sizeof(value)); }

void StandaloneHostNotifier::NotifyHostKind11(void* pointer)
{
    if (mListener != nullptr)
        mListener->Notify(11, pointer);
}

void StandaloneHostNotifier::NotifyHostKind13(const std::vector<Record>& records)
{
    if (mListener != nullptr)
    {
        const ListPayload<Record> payload{records.size(), records.data()};
        mListener->Notify(13, &payload);
    }
    else if (&records != &mPendingRecords)
        mPendingRecords = records;
}

void StandaloneHostNotifier::NotifyHostKind16(const std::vector<std::int32_t>& values)
{
    if (mListener != nullptr)
    {
        const ListPayload<std::int32_t> payload{values.size(), values.data()};
        mListener->Notify(16, &payload);
    }
    else if (&values != &mPendingValues)
        mPendingValues = values;
}

void StandaloneHostNotifier::SetHostListener(IStandaloneHostListener* listener)
{
    mListener = listener;
    if (listener == nullptr)
        return;
    // Moved out first: a listener may send again while it is told.
    auto pending = std::move(mPending);
    mPending.clear();
    for (const auto& [kind, bytes] : pending)
        if (mListener != nullptr)
            mListener->Notify(kind, bytes.empty() ? nullptr : bytes.data());
    if (!mPendingRecords.empty())
    {
        auto records = std::move(mPendingRecords);
        mPendingRecords.clear();
        if (mListener != nullptr)
        {
            const ListPayload<Record> payload{records.size(), records.data()};
            mListener->Notify(13, &payload);
        }
    }
}

} // namespace Quorvel::JuceQuorvelLib
