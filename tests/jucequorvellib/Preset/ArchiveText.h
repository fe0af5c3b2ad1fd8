#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace PresetTestSupport {

// Composes a text archive token by token, to write fixtures of old class versions by hand.
class ArchiveText
{
public:
    explicit ArchiveText(unsigned libraryVersion = 10)
    {
        Text("serialization::archive");
        Num(libraryVersion);
    }

    ArchiveText& Num(long long value)
    {
        Sep();
        mText += std::to_string(value);
        return *this;
    }
    ArchiveText& Raw(std::string_view token)
    {
        Sep();
        mText += token;
        return *this;
    }
    ArchiveText& Text(std::string_view text)
    {
        Num(static_cast<long long>(text.size()));
        mText += ' ';
        mText += text;
        return *this;
    }
    ArchiveText& ClassInfo(unsigned version) { return Num(0).Num(version); }

    std::string Str() const { return mText + "\n"; }

private:
    void Sep()
    {
        if (!mText.empty())
            mText += ' ';
    }
    std::string mText;
};

} // namespace PresetTestSupport
