#include "jucequorvellib/src/DeclarativeUI/SmartComponentMouseGroup.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

void Emit(boost::signals2::signal<void()>* signal)
{
    if (signal != nullptr)
        (*signal)();
}

void Emit(boost::signals2::signal<void(int)>* signal, int value)
{
    if (signal != nullptr)
        (*signal)(value);
}

} // namespace

// ---- Mouse group ------------------------------------------------------------------------------

SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

SmartComponentMouseGroup::~SmartComponentMouseGroup()
{
    mOverSignal.reset();
    mExitSignal.reset();
    mEnterSignal.reset();
}

std::unique_ptr<SmartComponentMouseGroup> SmartComponentMouseGroup::Create(const XmlNode*, const std::string& title,
                                                                           BuildContext&)
{
    return std::make_unique<SmartComponentMouseGroup>(title);
}

bool SmartComponentMouseGroup::RegisterSignalImpl(std::string_view name)
{
    if (name == "MouseEnterVoid")
    {
        mEnterSignal = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal("MouseEnterVoid", e_void_void, mEnterSignal.get());
        return true;
    }
    if (name == "MouseExitVoid")
    {
        mExitSignal = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal("MouseExitVoid", e_void_void, mExitSignal.get());
        return true;
    }
    if (name == "MouseIsOverGroup")
    {
        mOverSignal = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal("MouseIsOverGroup", e_void_int, mOverSignal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool SmartComponentMouseGroup::RegisterSlotImpl(std::string_view name)
{
    if (name == "DisableMouseEvents")
    {
        RegisterSlot<void(int)>("DisableMouseEvents", e_void_int, [this](int value) { mMouseEventsEnabled = value == 0; });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded(BuildContext&)
{
    RunGuarded("MouseIsOverGroup", [this] { Emit(mOverSignal.get(), 0); });
}

void SmartComponentMouseGroup::OnGroupMouseEnter(const juce::MouseEvent&)
{
    if (!mMouseEventsEnabled)
        return;
    RunGuarded("MouseEnterVoid", [this] {
        Emit(mEnterSignal.get());
        Emit(mOverSignal.get(), 1);
    });
}

void SmartComponentMouseGroup::OnGroupMouseExit(const juce::MouseEvent&)
{
    if (!mMouseEventsEnabled)
        return;
    RunGuarded("MouseExitVoid", [this] {
        Emit(mExitSignal.get());
        Emit(mOverSignal.get(), 0);
    });
}

// ---- Drop group -------------------------------------------------------------------------------

DropComponentMouseGroup::DropComponentMouseGroup(const std::string& name) : SmartComponent(name)
{
}

DropComponentMouseGroup::~DropComponentMouseGroup()
{
    mDragOverSignal.reset();
    mDragExitSignal.reset();
    mDragEnterSignal.reset();
}

std::unique_ptr<DropComponentMouseGroup> DropComponentMouseGroup::Create(const XmlNode*, const std::string& title,
                                                                         BuildContext&)
{
    return std::make_unique<DropComponentMouseGroup>(title);
}

bool DropComponentMouseGroup::RegisterSignalImpl(std::string_view name)
{
    if (name == "ItemDragEnterVoid")
    {
        mDragEnterSignal = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal("ItemDragEnterVoid", e_void_void, mDragEnterSignal.get());
        return true;
    }
    if (name == "ItemDragExitVoid")
    {
        mDragExitSignal = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal("ItemDragExitVoid", e_void_void, mDragExitSignal.get());
        return true;
    }
    if (name == "ItemDragIsOverGroup")
    {
        mDragOverSignal = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal("ItemDragIsOverGroup", e_void_int, mDragOverSignal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

void DropComponentMouseGroup::InitAfterAllGUILoaded(BuildContext&)
{
    RunGuarded("ItemDragIsOverGroup", [this] { Emit(mDragOverSignal.get(), 0); });
}

bool DropComponentMouseGroup::isInterestedInDragSource(const SourceDetails&)
{
    return true;
}

void DropComponentMouseGroup::itemDropped(const SourceDetails&)
{
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    if (mDraggedOver)
        return;
    mDraggedOver = true;
    RunGuarded("ItemDragEnterVoid", [this] {
        Emit(mDragEnterSignal.get());
        Emit(mDragOverSignal.get(), 1);
    });
}

void DropComponentMouseGroup::itemDragExit(const SourceDetails& details)
{
    if (!mDraggedOver || details.localPosition != juce::Point<int>())
        return;
    mDraggedOver = false;
    RunGuarded("ItemDragExitVoid", [this] {
        Emit(mDragExitSignal.get());
        Emit(mDragOverSignal.get(), 0);
    });
}

// ---- Painted over its children ----------------------------------------------------------------

std::unique_ptr<SmartComponentOver> SmartComponentOver::Create(const XmlNode*, const std::string& title, BuildContext&)
{
    return std::make_unique<SmartComponentOver>(title);
}

void SmartComponentOver::PaintContent(juce::Graphics&)
{
}

void SmartComponentOver::PaintDebugOverlay(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    SmartComponent::PaintDebugOverlay(g);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
