#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The stand-alone host's receiving end: one typed message at a time, the kind telling the form
// of the payload (no length travels with it).
class IStandaloneHostListener
{
public:
    virtual ~IStandaloneHostListener() = default;
    virtual int Notify(std::int32_t kind, const void* payload) = 0;
};

// The plug-in's sending end towards a stand-alone host. The order of the operations is part of
// the binary interface with that host.
class IStandaloneHostNotifier
{
public:
    virtual ~IStandaloneHostNotifier() = default;
    virtual void NotifyHostKind0() = 0;
    virtual void NotifyHostText(const std::string& text) = 0;
    virtual void NotifyHostKind2(const std::string& text) = 0;
    virtual void NotifyHostKind4(bool flag) = 0;
    virtual void NotifyHostKind5(const std::string& text) = 0;
    virtual void NotifyHostKind6(const std::string& text) = 0;
    virtual void NotifyHostKind7() = 0;
    virtual void NotifyHostKind8(bool first, bool second) = 0;
    virtual void NotifyHostKind3(void* pointer, std::intptr_t value) = 0;
    virtual void NotifyHostKind9(float value) = 0;
    virtual void NotifyHostKind10(std::int32_t value) = 0;
    virtual void NotifyHostKind12(std::uint8_t value) = 0;
    virtual void NotifyHostKind11(void* pointer) = 0;
    virtual void NotifyHostKind14(std::uint8_t value) = 0;
    virtual void NotifyHostKind13(const std::vector<std::array<char, 512>>& records) = 0;
    virtual void NotifyHostKind16(const std::vector<std::int32_t>& values) = 0;
    virtual void SetHostListener(IStandaloneHostListener* listener) = 0;
    virtual void ClearHostListener() = 0;
};

// Messages sent while no stand-alone host listens are held, the latest of each kind, and
// replayed when the host connects, so that it starts from the current state. Not thread-safe:
// the owner serialises the calls.
class StandaloneHostNotifier : public IStandaloneHostNotifier
{
public:
    using Record = std::array<char, 512>;

    // The pair a list message points at.
    template <class T>
    struct ListPayload
    {
        std::size_t mCount;
        const T* mFirst;
    };

    StandaloneHostNotifier() = default;
    ~StandaloneHostNotifier() override = default;

    void NotifyHostKind0() override { NotifyEmpty(0); }
    void NotifyHostText(const std::string& text) override { NotifyTextIfListening(1, text); }
    void NotifyHostKind2(const std::string& text) override { NotifyTextIfListening(2, text); }
    void NotifyHostKind4(bool flag) override;
    void NotifyHostKind5(const std::string& text) override { NotifyText(5, text); }
    void NotifyHostKind6(const std::string& text) override { NotifyText(6, text); }
    void NotifyHostKind7() override { NotifyEmpty(7); }
    void NotifyHostKind8(bool first, bool second) override;
    void NotifyHostKind3(void* pointer, std::intptr_t value) override;
    void NotifyHostKind9(float value) override;
    void NotifyHostKind10(std::int32_t value) override;
    void NotifyHostKind12(std::uint8_t value) override { NotifyOrStore(12, &value, 1); }
    void NotifyHostKind11(void* pointer) override;
    void NotifyHostKind14(std::uint8_t value) override { NotifyOrStore(14, &value, 1); }
    void NotifyHostKind13(const std::vector<Record>& records) override;
    void NotifyHostKind16(const std::vector<std::int32_t>& values) override;
    void SetHostListener(IStandaloneHostListener* listener) override;
    void ClearHostListener() override { mListener = nullptr; }

    // Delivers (kind, bytes) to the listener, or keeps a copy as the pending message of `kind`.
    void NotifyOrStore(std::int32_t kind, const void* bytes, std::size_t length);

    IStandaloneHostListener* GetHostListener() const { return mListener; }
    // The kind-16 list held for the connection routine, which delivers and empties it.
    std::vector<std::int32_t>& GetPendingValueList() { return mPendingValues; }
    std::size_t GetPendingMessageCount() const { return mPending.size(); }

private:
    void NotifyEmpty(std::int32_t kind);
    void NotifyText(std::int32_t kind, const std::string& text);
    void NotifyTextIfListening(std::int32_t kind, const std::string& text);

    std::unordered_map<std::int32_t, std::vector<std::uint8_t>> mPending;
    std::vector<Record> mPendingRecords;
    std::vector<std::int32_t> mPendingValues;
    IStandaloneHostListener* mListener = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib
