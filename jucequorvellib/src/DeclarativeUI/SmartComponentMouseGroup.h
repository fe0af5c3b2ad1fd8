#pragma once

#include "jucequorvellib/src/DeclarativeUI/MouseEnterGroup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <boost/signals2/signal.hpp>

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// A component that is its own mouse group and publishes its hover state: "MouseEnterVoid",
// "MouseExitVoid" and "MouseIsOverGroup" (1 after an enter, 0 after an exit, 0 once the whole GUI
// is loaded); the slot "DisableMouseEvents" (non-zero) silences the enter and exit signals.
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;

    // The builder's creation by tag "smartcomponentmousegroup" (the common attributes are read by
    // the builder afterwards).
    static std::unique_ptr<SmartComponentMouseGroup> Create(const XmlNode* node, const std::string& title,
                                                            BuildContext& context);

    bool RegisterSignalImpl(std::string_view name) override;
    bool RegisterSlotImpl(std::string_view name) override;
    void InitAfterAllGUILoaded(BuildContext& context) override;
    void OnGroupMouseEnter(const juce::MouseEvent& event) override;
    void OnGroupMouseExit(const juce::MouseEvent& event) override;

    bool AreMouseEventsEnabled() const { return mMouseEventsEnabled; }

private:
    bool mMouseEventsEnabled = true;
    std::unique_ptr<boost::signals2::signal<void()>> mEnterSignal;
    std::unique_ptr<boost::signals2::signal<void()>> mExitSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mOverSignal;
};

// A drag-and-drop target for every drag source that publishes whether a drag is over it:
// "ItemDragEnterVoid", "ItemDragExitVoid" and "ItemDragIsOverGroup". A drop does nothing.
class DropComponentMouseGroup : public SmartComponent, public juce::DragAndDropTarget
{
public:
    explicit DropComponentMouseGroup(const std::string& name);
    ~DropComponentMouseGroup() override;

    static std::unique_ptr<DropComponentMouseGroup> Create(const XmlNode* node, const std::string& title,
                                                           BuildContext& context);

    bool RegisterSignalImpl(std::string_view name) override;
    void InitAfterAllGUILoaded(BuildContext& context) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    // Only an exit reported at the local position (0, 0) ends the drag over the component.
    void itemDragExit(const SourceDetails& details) override;

    bool IsDraggedOver() const { return mDraggedOver; }

private:
    bool mDraggedOver = false;
    std::unique_ptr<boost::signals2::signal<void()>> mDragEnterSignal;
    std::unique_ptr<boost::signals2::signal<void()>> mDragExitSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mDragOverSignal;
};

// A component whose own look (drawables, images, backgrounds) is painted over its children.
class SmartComponentOver : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;

    static std::unique_ptr<SmartComponentOver> Create(const XmlNode* node, const std::string& title,
                                                      BuildContext& context);

    void PaintContent(juce::Graphics& g) override;
    void PaintDebugOverlay(juce::Graphics& g) override;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
