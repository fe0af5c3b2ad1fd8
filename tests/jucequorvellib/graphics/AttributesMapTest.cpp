#include "jucequorvellib/src/graphics/AttributesMap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Quorvel::JuceQuorvelLib {
namespace {

enum class Mode
{
    Off,
    On,
    Auto
};

// A widget-like holder: plain members, accessors that count their writes, a constant.
class Knob : public AttributesHolder
{
public:
    int mSteps = 4;
    unsigned mFlags = 0;
    float mSize = 1.f;
    std::string mLabel = "knob";
    juce::Colour mColour;
    Mode mMode = Mode::Off;
    int writes = 0;

    float GetAngle() const { return mAngle; }
    void SetAngle(float angle)
    {
        ++writes;
        mAngle = angle;
    }
    const std::string& GetCaption() const { return mLabel; }
    void SetCaption(const std::string& text)
    {
        ++writes;
        mLabel = text;
    }

    const AttributesMap& GetAttributesMap() const override { return Map(); }
    static const AttributesMap& Map()
    {
        static const AttributesMap map = [] {
            AttributesMap built("knob");
            built.DefReadWrite("steps", &Knob::mSteps, 4)
                .DefReadWrite("flags", &Knob::mFlags, 0u)
                .DefReadWrite("size", &Knob::mSize, 1.f)
                .DefReadWrite("label", &Knob::mLabel, "knob")
                .DefReadWrite("colour", &Knob::mColour, juce::Colour())
                .DefReadWrite("mode", &Knob::mMode, Mode::Off, [](const std::string& text) {
                    return text == "on" ? Mode::On : Mode::Off;
                })
                .DefReadWriteMembers("angle", &Knob::GetAngle, &Knob::SetAngle, 0.f)
                .DefReadWriteMembers("caption", &Knob::GetCaption, &Knob::SetCaption, std::string())
                .DefConstant("type", AttributeValue::Reference(kType));
            return built;
        }();
        return map;
    }
    static inline const std::string kType = "knob";

private:
    float mAngle = 0.f;
};

// Redefines "steps" as a float and adds a sub map of a member knob under "inner-".
class BigKnob : public Knob
{
public:
    Knob mInner;
    float mRatio = 0.5f;

    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap built("bigknob", Knob::Map());
            built.DefReadWrite("steps", &BigKnob::mRatio, 0.5f).DefSubMap("inner-", &BigKnob::mInner, Knob::Map());
            return built;
        }();
        return map;
    }
};

AttributeValue Get(const AttributesHolder& holder, std::string_view name)
{
    return holder.GetAttributesMap().GetEntry(name).getter(holder);
}

void Set(AttributesHolder& holder, std::string_view name, const AttributeValue& value)
{
    holder.GetAttributesMap().GetEntry(name).setter(holder, value);
}

TEST(AttributesMap, EntriesTellKindDefaultAndFlags)
{
    const AttributesMap& map = Knob::Map();
    EXPECT_EQ(map.GetName(), "knob");
    EXPECT_EQ(map.GetEntry("steps").type, AttributeKind::Int);
    EXPECT_EQ(map.GetEntry("flags").type, AttributeKind::UInt);
    EXPECT_EQ(map.GetEntry("size").type, AttributeKind::Float);
    EXPECT_EQ(map.GetEntry("label").type, AttributeKind::String);
    EXPECT_EQ(map.GetEntry("label").value, AttributeValue("knob"));
    EXPECT_EQ(map.GetEntry("colour").type, AttributeKind::Colour);
    EXPECT_EQ(map.GetEntry("mode").type, AttributeKind::Int);
    EXPECT_EQ(map.GetEntry("type").flags, AttributesMap::kReadOnly | AttributesMap::kNotCopied);
    EXPECT_EQ(map.GetEntry("steps").flags, 0u);
    EXPECT_EQ(map.Find("missing"), nullptr);
}

TEST(AttributesMap, MissingNameThrowsWhileSubscriptInsertsAZeroEntry)
{
    AttributesMap map("root");
    try
    {
        (void)map.GetEntry("hue");
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "attribute hue not found.");
    }
    const AttributesMap::Entry& inserted = map["hue"];
    EXPECT_EQ(inserted.type, AttributeKind::Bool);
    EXPECT_EQ(inserted.value, AttributeValue(false));
    EXPECT_FALSE(inserted.getter);
    EXPECT_EQ(inserted.flags, 0u);
    EXPECT_NO_THROW((void)map.GetEntry("hue"));
}

TEST(AttributesMap, DerivedDefinitionReplacesTheInheritedOneOnly)
{
    BigKnob big;
    EXPECT_EQ(big.GetAttributesMap().GetEntry("steps").type, AttributeKind::Float);
    EXPECT_EQ(Knob::Map().GetEntry("steps").type, AttributeKind::Int);
    Set(big, "steps", 0.25);
    EXPECT_FLOAT_EQ(big.mRatio, 0.25f);
    EXPECT_EQ(big.mSteps, 4);
    // Inherited names still reach the base members.
    Set(big, "label", std::string("big"));
    EXPECT_EQ(big.mLabel, "big");
}

TEST(AttributesMap, MemberWritesConvertWithTheValueRules)
{
    Knob knob;
    Set(knob, "steps", 2.7);
    EXPECT_EQ(knob.mSteps, 2);
    Set(knob, "steps", -0.5);
    EXPECT_EQ(knob.mSteps, 0);
    Set(knob, "flags", 3);
    try
    {
        Set(knob, "flags", -0.5);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "Attribute value '-0.500000' doesn't fit in an uint64.");
    }
    EXPECT_EQ(knob.mFlags, 3u) << "a failed conversion stores nothing";
    Set(knob, "mode", 2);
    EXPECT_EQ(knob.mMode, Mode::Auto);
    EXPECT_EQ(Get(knob, "mode"), AttributeValue(2));
    EXPECT_THROW(Set(knob, "colour", 5), std::invalid_argument);
}

TEST(AttributesMap, StringMembersAndReferenceGettersAreReadWithoutCopy)
{
    Knob knob;
    const AttributeValue label = Get(knob, "label");
    EXPECT_EQ(label.Alternative(), 5u);
    EXPECT_EQ(&label.ToStringRef(), &knob.mLabel);
    const AttributeValue caption = Get(knob, "caption");
    EXPECT_EQ(caption.Alternative(), 5u);
    EXPECT_EQ(Get(knob, "type").Alternative(), 5u);
}

TEST(AttributesMap, AccessorSettersRunEvenForEqualValuesAndConstantsIgnoreWrites)
{
    Knob knob;
    Set(knob, "angle", 0.f);
    Set(knob, "angle", 0.f);
    EXPECT_EQ(knob.writes, 2);
    EXPECT_THROW(Set(knob, "angle", std::string("x")), std::invalid_argument);
    EXPECT_EQ(knob.writes, 2);
    Set(knob, "type", std::string("other"));
    EXPECT_EQ(Get(knob, "type"), AttributeValue("knob"));
}

TEST(AttributesMap, ParserTakesOneOrTwoTexts)
{
    const auto& one = Knob::Map().GetEntry("mode").parser;
    ASSERT_TRUE(one);
    EXPECT_EQ(one("on", "ignored"), AttributeValue(1));
    const auto two = AttributesMap::WrapParser([](const std::string& a, const std::string& b) { return a + b; });
    EXPECT_EQ(two("ab", "cd"), AttributeValue("abcd"));
}

TEST(AttributesMap, SubMapNamesReachTheMemberAtEachAccess)
{
    BigKnob big;
    Set(big, "inner-steps", 9);
    EXPECT_EQ(big.mInner.mSteps, 9);
    EXPECT_EQ(big.mSteps, 4);
    EXPECT_EQ(Get(big, "inner-label"), AttributeValue("knob"));
    EXPECT_EQ(big.GetAttributesMap().GetEntry("inner-type").flags, AttributesMap::kReadOnly | AttributesMap::kNotCopied);
}

// Counts the writes of a plain member pair; "steps" exists with another kind than Knob's.
class Counter : public AttributesHolder
{
public:
    std::string mLabel;
    float mSteps = 0.f;
    int writes = 0;
    const std::string& GetLabel() const { return mLabel; }
    void SetLabel(const std::string& text)
    {
        ++writes;
        mLabel = text;
    }
    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap built("counter");
            built.DefReadWriteMembers("label", &Counter::GetLabel, &Counter::SetLabel, std::string())
                .DefReadWrite("steps", &Counter::mSteps, 0.f)
                .DefConstant("type", AttributeValue("counter"));
            return built;
        }();
        return map;
    }
};

TEST(AttributesHolderCopy, CopiesDifferingValuesOfSharedNamesAndKinds)
{
    Knob source;
    source.mLabel = "from";
    source.mSteps = 7;
    Counter target;
    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.mLabel, "from");
    EXPECT_EQ(target.writes, 1);
    EXPECT_FLOAT_EQ(target.mSteps, 0.f) << "an Int attribute is not copied into a Float one";
    EXPECT_EQ(Get(target, "type"), AttributeValue("counter"));

    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.writes, 1) << "agreeing values call no setter";
}

TEST(AttributesHolderCopy, SameClassCopiesEveryCopyableEntry)
{
    Knob source, target;
    source.mSteps = 3;
    source.mColour = juce::Colours::red;
    source.SetAngle(1.5f);
    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.mSteps, 3);
    EXPECT_EQ(target.mColour, juce::Colours::red);
    EXPECT_FLOAT_EQ(target.GetAngle(), 1.5f);
    EXPECT_EQ(target.writes, 1) << "the caption agreed, only the angle was written";
}

// A component reached sideways: its accessors live on a class that is no holder.
class Sideways
{
public:
    virtual ~Sideways() = default;
    int GetDepth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }
    int mDepth = 0;
};

class SidewaysHolder : public AttributesHolder, public Sideways
{
public:
    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap built("sideways");
            built.DefReadWriteMembers("depth", &Sideways::GetDepth, &Sideways::SetDepth, 0);
            return built;
        }();
        return map;
    }
};

class Images : public AttributesHolder, public ImageAttributeHolder
{
public:
    std::string GetImageAttribute(std::string_view name) const override
    {
        return name == mName ? mPath : std::string();
    }
    void SetImageAttribute(std::string_view name, const std::string& text) override
    {
        mName = name;
        mPath = text;
    }
    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap built("images");
            built.DefImage("bg-image");
            return built;
        }();
        return map;
    }
    std::string mName, mPath;
};

TEST(AttributesMap, SidewaysAccessorsUseACheckedCast)
{
    SidewaysHolder holder;
    Set(holder, "depth", 3);
    EXPECT_EQ(holder.mDepth, 3);
    Knob stranger;
    EXPECT_THROW(holder.GetAttributesMap().GetEntry("depth").setter(stranger, AttributeValue(1)), std::bad_cast);
}

TEST(AttributesMap, ImageEntriesGoThroughTheImageTable)
{
    Images holder;
    const auto& entry = holder.GetAttributesMap().GetEntry("bg-image");
    EXPECT_EQ(entry.flags, AttributesMap::kImage);
    EXPECT_EQ(Get(holder, "bg-image"), AttributeValue(""));
    Set(holder, "bg-image", std::string("NO_IMAGE"));
    EXPECT_EQ(Get(holder, "bg-image"), AttributeValue("NO_IMAGE"));
    EXPECT_EQ(Get(holder, "bg-image").Alternative(), 4u) << "an owned copy";
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
