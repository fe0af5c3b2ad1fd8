#pragma once

#include "jucequorvellib/src/Preset/PresetData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace PresetTestSupport {

using Quorvel::JuceQuorvelLib::PresetData;
using Quorvel::JuceQuorvelLib::PresetDataId;

// Random presets whose texts hold the bytes that break naive text formats: blanks, line breaks,
// NUL and bytes above 0x7F.
class RandomPresets
{
public:
    explicit RandomPresets(uint32_t seed)
        : mRandom(seed)
    {
    }

    std::string Bytes(size_t maxLength, bool separatorsAllowed = true)
    {
        static const std::string kAlphabet = std::string("ab Z09.\n\r\t\xff\xc3\xa9", 14) + std::string(1, '\0');
        static const std::string kSeparators = ",;|";
        std::string text(Pick(0, maxLength), ' ');
        for (auto& c : text)
        {
            const bool separator = separatorsAllowed && Pick(0, 9) == 0;
            c = separator ? kSeparators[Pick(0, 2)] : kAlphabet[Pick(0, kAlphabet.size() - 1)];
        }
        return text;
    }

    float Value()
    {
        switch (Pick(0, 3))
        {
        case 0: return std::uniform_real_distribution<float>(0.0f, 1.0f)(mRandom);
        case 1: return std::uniform_real_distribution<float>(-1e6f, 1e6f)(mRandom);
        case 2: return std::ldexp(1.0f, static_cast<int>(Pick(0, 250)) - 140); // denormals to huge
        default:
        {
            float value = 0.0f;
            do
            {
                const uint32_t bits = static_cast<uint32_t>(mRandom());
                std::memcpy(&value, &bits, sizeof value);
            } while (!std::isfinite(value));
            return value;
        }
        }
    }

    PresetDataId Record()
    {
        PresetDataId id;
        id.mName = Bytes(12);
        id.mPackName = Bytes(12);
        id.mInstrumentId = static_cast<uint32_t>(Pick(0, 1) ? Pick(0, 104) : mRandom());
        id.mSoundDesigner = Bytes(8);
        id.mLegacyType = Bytes(8);
        for (size_t i = Pick(0, 3); i > 0; --i)
            id.mLegacyCharacteristics.push_back(Bytes(8));
        id.mIsFactory = Pick(0, 1);
        id.mIsFavorite = Pick(0, 1);
        id.mComment = Bytes(30);
        id.mReservedNumber = (static_cast<uint64_t>(mRandom()) << 32) | mRandom();
        id.mVersion = Bytes(6);
        id.mVariationIdx = static_cast<int32_t>(Pick(0, 4)) - 1;
        id.mFlagA = static_cast<uint8_t>(Pick(0, 255));
        id.mFlagB = static_cast<uint8_t>(Pick(0, 1));
        id.mFlagC = static_cast<uint8_t>(Pick(0, 1));
        id.mMode = static_cast<int32_t>(Pick(0, 2));
        for (size_t i = Pick(0, 3); i > 0; --i)
            id.mProductIds.push_back(static_cast<int32_t>(mRandom()));
        id.mReservedText = Bytes(8);
        for (size_t i = Pick(0, 3); i > 0; --i)
            id.mMetadata["X" + Bytes(6)] = Bytes(10);
        id.mPlaylistPreset = static_cast<int32_t>(Pick(0, 3));
        id.mHardwareVersion = static_cast<int32_t>(Pick(0, 3)) - 1;
        id.mIsInitPreset = static_cast<int32_t>(Pick(0, 2)) - 1;
        id.mOriginalPackName = Bytes(6);
        id.mOriginalPresetName = Bytes(6);
        id.mIsOriginalFactory = Pick(0, 1);
        id.mInstrumentPart1 = static_cast<uint32_t>(Pick(0, 1) ? Pick(0, 104) : mRandom());
        id.mInstrumentPart2 = static_cast<uint32_t>(Pick(0, 104));
        // A part's version is stored only with its instrument.
        id.mInstVersionPart1 = id.mInstrumentPart1 != 0 ? Bytes(5) : "";
        id.mInstVersionPart2 = id.mInstrumentPart2 != 0 ? Bytes(5) : "";
        id.mInstrumentPart1VariationIdx = static_cast<int32_t>(Pick(0, 3)) - 1;
        id.mInstrumentPart2VariationIdx = static_cast<int32_t>(Pick(0, 3)) - 1;
        id.mPlexaroVersionFirst = Bytes(5);
        id.mPlexaroVersionLast = Bytes(5);
        id.mArtist = Bytes(8);
        id.mSubtype = Bytes(8);
        id.mType = Bytes(8);
        for (size_t i = Pick(0, 3); i > 0; --i)
        {
            auto& names = id.mCharacteristics["K" + Bytes(5, false)];
            names.clear();
            for (size_t j = Pick(0, 3); j > 0; --j)
                names.push_back("N" + Bytes(5, false));
        }
        return id;
    }

    PresetData Preset()
    {
        PresetData preset;
        for (size_t i = Pick(0, 20); i > 0; --i)
            preset.mParameters[Bytes(10)] = Value();
        for (size_t i = Pick(0, 6); i > 0; --i)
            preset.mData[Bytes(10)] = Bytes(40);
        preset.mId = Record();
        for (size_t i = Pick(0, 2); i > 0; --i)
            preset.mSlotIds.push_back(Record());
        for (size_t i = Pick(0, 2); i > 0; --i)
        {
            auto& list = preset.mNestedSlotIds.emplace_back();
            for (size_t j = Pick(0, 2); j > 0; --j)
                list.push_back(Record());
        }
        return preset;
    }

    size_t Pick(size_t low, size_t high) { return std::uniform_int_distribution<size_t>(low, high)(mRandom); }

    std::mt19937& Engine() { return mRandom; }

private:
    std::mt19937 mRandom;
};

// Everything an archive stores, compared field by field (the record equality leaves most out).
// Floats are stored with eight significant digits, so they come back within a relative 1e-7.
inline void ExpectSameStoredRecord(const PresetDataId& a, const PresetDataId& b, bool mirrorsApplied = true)
{
    EXPECT_EQ(a.mName, b.mName);
    EXPECT_EQ(a.mPackName, b.mPackName);
    EXPECT_EQ(a.mInstrumentId, b.mInstrumentId);
    EXPECT_EQ(a.mSoundDesigner, b.mSoundDesigner);
    EXPECT_EQ(a.mLegacyType, b.mLegacyType);
    EXPECT_EQ(a.mLegacyCharacteristics, b.mLegacyCharacteristics);
    EXPECT_EQ(a.mIsFactory, b.mIsFactory);
    EXPECT_EQ(a.mIsFavorite, b.mIsFavorite);
    EXPECT_EQ(a.mComment, b.mComment);
    EXPECT_EQ(a.mReservedNumber, b.mReservedNumber);
    EXPECT_EQ(a.mVersion, b.mVersion);
    EXPECT_EQ(a.mVariationIdx, b.mVariationIdx);
    EXPECT_EQ(a.mFlagA, b.mFlagA);
    EXPECT_EQ(a.mFlagB, b.mFlagB);
    EXPECT_EQ(a.mFlagC, b.mFlagC);
    EXPECT_EQ(a.mMode, b.mMode);
    EXPECT_EQ(a.mProductIds, b.mProductIds);
    EXPECT_EQ(a.mReservedText, b.mReservedText);
    EXPECT_EQ(a.mMetadata, b.mMetadata);
    if (!mirrorsApplied)
        return;
    EXPECT_EQ(a.mPlaylistPreset, b.mPlaylistPreset);
    EXPECT_EQ(a.mHardwareVersion, b.mHardwareVersion);
    EXPECT_EQ(a.mIsInitPreset, b.mIsInitPreset);
    EXPECT_EQ(a.mOriginalPackName, b.mOriginalPackName);
    EXPECT_EQ(a.mOriginalPresetName, b.mOriginalPresetName);
    EXPECT_EQ(a.mIsOriginalFactory, b.mIsOriginalFactory);
    EXPECT_EQ(a.mInstrumentPart1, b.mInstrumentPart1);
    EXPECT_EQ(a.mInstrumentPart2, b.mInstrumentPart2);
    EXPECT_EQ(a.mInstrumentPart1VariationIdx, b.mInstrumentPart1VariationIdx);
    EXPECT_EQ(a.mInstrumentPart2VariationIdx, b.mInstrumentPart2VariationIdx);
    EXPECT_EQ(a.mPlexaroVersionFirst, b.mPlexaroVersionFirst);
    EXPECT_EQ(a.mPlexaroVersionLast, b.mPlexaroVersionLast);
    EXPECT_EQ(a.mInstVersionPart1, b.mInstVersionPart1);
    EXPECT_EQ(a.mInstVersionPart2, b.mInstVersionPart2);
    EXPECT_EQ(a.mArtist, b.mArtist);
    EXPECT_EQ(a.mSubtype, b.mSubtype);
    EXPECT_EQ(a.mType, b.mType);
    EXPECT_EQ(a.mCharacteristics, b.mCharacteristics);
}

inline void ExpectSameStoredPreset(const PresetData& a, const PresetData& b, bool mirrorsApplied = true)
{
    ASSERT_EQ(a.mParameters.size(), b.mParameters.size());
    for (auto ia = a.mParameters.begin(), ib = b.mParameters.begin(); ia != a.mParameters.end(); ++ia, ++ib)
    {
        EXPECT_EQ(ia->first, ib->first);
        EXPECT_NEAR(ia->second, ib->second, std::fabs(ia->second) * 1e-7 + 1e-44) << ia->first;
    }
    EXPECT_EQ(a.mData, b.mData);
    ExpectSameStoredRecord(a.mId, b.mId, mirrorsApplied);
    ASSERT_EQ(a.mSlotIds.size(), b.mSlotIds.size());
    for (size_t i = 0; i < a.mSlotIds.size(); ++i)
        ExpectSameStoredRecord(a.mSlotIds[i], b.mSlotIds[i], mirrorsApplied);
    ASSERT_EQ(a.mNestedSlotIds.size(), b.mNestedSlotIds.size());
    for (size_t i = 0; i < a.mNestedSlotIds.size(); ++i)
    {
        ASSERT_EQ(a.mNestedSlotIds[i].size(), b.mNestedSlotIds[i].size());
        for (size_t j = 0; j < a.mNestedSlotIds[i].size(); ++j)
            ExpectSameStoredRecord(a.mNestedSlotIds[i][j], b.mNestedSlotIds[i][j], mirrorsApplied);
    }
}

} // namespace PresetTestSupport
