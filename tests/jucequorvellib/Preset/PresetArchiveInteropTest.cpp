// Our archives against stock boost text archives: boost reads what we write, and we read what
// boost 1.74 writes (library version 18, scientific floats).
#include "jucequorvellib/src/Preset/PresetArchive.h"

#include "RandomPresets.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;

// The released class layout at version 7, as plain boost serialization code.
namespace boost::serialization {

template <class Archive>
void save(Archive& ar, const PresetDataId& id, unsigned)
{
    const int32_t instrument = static_cast<int32_t>(id.mInstrumentId);
    ar << id.mName << id.mPackName << instrument << id.mSoundDesigner << id.mLegacyType << id.mLegacyCharacteristics
       << id.mIsFactory << id.mIsFavorite << id.mComment << id.mReservedNumber << id.mVersion << id.mFlagA
       << id.mFlagB << id.mFlagC << id.mMode << id.mVariationIdx;
    // The product ids never carry class information.
    const collection_size_type count(id.mProductIds.size());
    const item_version_type itemVersion(0);
    ar << count << itemVersion;
    for (int32_t productId : id.mProductIds)
        ar << productId;
    ar << id.mReservedText << id.mMetadata;
}

template <class Archive>
void load(Archive& ar, PresetDataId& id, unsigned version)
{
    if (version != 7)
        throw std::runtime_error("test mirror reads version 7 only");
    int32_t instrument = 0;
    ar >> id.mName >> id.mPackName >> instrument >> id.mSoundDesigner >> id.mLegacyType >> id.mLegacyCharacteristics
        >> id.mIsFactory >> id.mIsFavorite >> id.mComment >> id.mReservedNumber >> id.mVersion >> id.mFlagA
        >> id.mFlagB >> id.mFlagC >> id.mMode >> id.mVariationIdx;
    id.mInstrumentId = static_cast<uint32_t>(instrument);
    collection_size_type count;
    item_version_type itemVersion;
    ar >> count >> itemVersion;
    id.mProductIds.resize(count);
    for (auto& productId : id.mProductIds)
        ar >> productId;
    ar >> id.mReservedText >> id.mMetadata;
}

template <class Archive>
void serialize(Archive& ar, PresetDataId& id, unsigned version)
{
    split_free(ar, id, version);
}

template <class Archive>
void serialize(Archive& ar, PresetData& preset, unsigned)
{
    ar & preset.mId & preset.mSlotIds & preset.mNestedSlotIds & preset.mParameters & preset.mData;
}

} // namespace boost::serialization

BOOST_CLASS_VERSION(Quorvel::JuceQuorvelLib::PresetData, 7)
BOOST_CLASS_VERSION(Quorvel::JuceQuorvelLib::PresetDataId, 7)

namespace {

std::string SaveOurs(PresetData& preset)
{
    std::ostringstream os;
    SavePresetArchive(os, preset);
    return os.str();
}

TEST(PresetArchiveInterop, RandomPresetsRoundTripThroughOurCodecAndStockBoost)
{
    RandomPresets random(20261216);
    for (int i = 0; i < 150; ++i)
    {
        SCOPED_TRACE(i);
        PresetData preset = random.Preset();
        const std::string ours = SaveOurs(preset); // refreshes the metadata maps in place

        {
            std::istringstream is(ours);
            PresetData read;
            LoadPresetArchive(is, read);
            ExpectSameStoredPreset(preset, read);
        }
        {
            std::istringstream is(ours);
            boost::archive::text_iarchive boostIn(is);
            PresetData read;
            boostIn >> read;
            ExpectSameStoredPreset(preset, read, false);
        }
        {
            std::ostringstream os;
            {
                boost::archive::text_oarchive boostOut(os);
                const PresetData& constPreset = preset;
                boostOut << constPreset;
            }
            ASSERT_EQ(os.str().substr(0, 28), "22 serialization::archive 18");
            std::istringstream is(os.str());
            PresetData read;
            LoadPresetArchive(is, read);
            ExpectSameStoredPreset(preset, read);
        }
        if (HasFatalFailure())
            return;
    }
}

} // namespace
