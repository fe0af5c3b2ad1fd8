#include "platform/vst3entry/PluginFactory.h"

#include "pluginterfaces/base/funknown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Steinberg;
using Quorvel::Platform::PluginFactory;

namespace {

// A minimal counted object standing for a plug-in class.
class Counted : public FUnknown
{
public:
    static inline std::atomic<int> sAlive{0};
    Counted() { ++sAlive; }
    virtual ~Counted() { --sAlive; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --mRef;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32> mRef{1};
};

FUnknown* CreateCounted(void*)
{
    return new Counted;
}
FUnknown* CreateNothing(void*)
{
    return nullptr;
}

const char kFirstId[17] = "TestFactoryClas1";
const char kSecondId[17] = "TestFactoryClas2";

PFactoryInfo Info()
{
    return PFactoryInfo("Vendor", "https://example.invalid", "mailto:a@example.invalid", PFactoryInfo::kUnicode);
}

PClassInfo2 ClassInfo(const char* id, const char* category)
{
    TUID cid;
    std::memcpy(cid, id, sizeof(TUID));
    return PClassInfo2(cid, PClassInfo::kManyInstances, category, "Name", 0, "Instrument|Synth", "", "1.2.3.4",
                       "VST 3.7.5");
}

std::atomic<int> gBuilds{0};
void Build(PluginFactory& factory)
{
    ++gBuilds;
    factory.registerClass(ClassInfo(kFirstId, "Audio Module Class"), CreateCounted);
    factory.registerClass(ClassInfo(kSecondId, "Other Class"), CreateNothing);
}

} // namespace

TEST(PluginFactory, HandsOutOneFactoryCountingReferencesAndRebuildsAfterTheLastRelease)
{
    PluginFactory* first = PluginFactory::AcquireFactory(Info(), Build);
    ASSERT_NE(first, nullptr);
    PluginFactory* second = PluginFactory::AcquireFactory(Info(), Build);
    EXPECT_EQ(first, second);
    // Two references handed out: the third one taken here reads 3.
    EXPECT_EQ(first->addRef(), 3u);
    EXPECT_EQ(first->release(), 2u);
    EXPECT_EQ(second->release(), 1u);
    const int buildsBefore = gBuilds.load();
    EXPECT_EQ(first->release(), 0u);

    PluginFactory* again = PluginFactory::AcquireFactory(Info(), Build);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(gBuilds.load(), buildsBefore + 1);
    EXPECT_EQ(again->countClasses(), 2);
    again->release();
}

TEST(PluginFactory, AnswersItsClassesInRegistrationOrderInAllThreeForms)
{
    PluginFactory* factory = PluginFactory::AcquireFactory(Info(), Build);
    ASSERT_EQ(factory->countClasses(), 2);

    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Vendor");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    PClassInfo plain;
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_EQ(std::memcmp(plain.cid, kFirstId, 16), 0);
    EXPECT_STREQ(plain.category, "Audio Module Class");
    EXPECT_EQ(plain.cardinality, PClassInfo::kManyInstances);

    PClassInfo2 second;
    ASSERT_EQ(factory->getClassInfo2(1, &second), kResultOk);
    EXPECT_EQ(std::memcmp(second.cid, kSecondId, 16), 0);
    EXPECT_STREQ(second.subCategories, "Instrument|Synth");
    EXPECT_STREQ(second.sdkVersion, "VST 3.7.5");

    PClassInfoW wide;
    ASSERT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(wide.name[0], u'N');
    EXPECT_EQ(wide.version[0], u'1');

    EXPECT_EQ(factory->getClassInfo(2, &plain), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(-1, &second), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
    factory->release();
}

TEST(PluginFactory, CreatesInstancesHandingOverTheCreatorsReference)
{
    PluginFactory* factory = PluginFactory::AcquireFactory(Info(), Build);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(kFirstId, reinterpret_cast<FIDString>(FUnknown::iid.toTUID()), &obj),
              kResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Counted::sAlive.load(), 1);
    static_cast<FUnknown*>(obj)->release();
    EXPECT_EQ(Counted::sAlive.load(), 0);

    // An interface the object lacks: nothing is left alive.
    TUID other = {1, 2, 3};
    EXPECT_EQ(factory->createInstance(kFirstId, reinterpret_cast<FIDString>(other), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(Counted::sAlive.load(), 0);

    // A creator answering null, and an unknown class.
    EXPECT_NE(factory->createInstance(kSecondId, reinterpret_cast<FIDString>(FUnknown::iid.toTUID()), &obj),
              kResultOk);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory->createInstance("NoSuchClassAtAll", reinterpret_cast<FIDString>(FUnknown::iid.toTUID()), &obj),
              kNoInterface);
    factory->release();
}

TEST(PluginFactory, ThreadsAskingAtOnceShareOneFactory)
{
    constexpr int kThreads = 8;
    std::vector<PluginFactory*> got(kThreads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            got[static_cast<std::size_t>(t)] = PluginFactory::AcquireFactory(Info(), Build);
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    const std::set<PluginFactory*> distinct(got.begin(), got.end());
    ASSERT_EQ(distinct.size(), 1u);
    PluginFactory* factory = got.front();
    EXPECT_EQ(factory->countClasses(), 2);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(factory->release(), static_cast<uint32>(kThreads - t));
    EXPECT_EQ(factory->release(), 0u);
}
