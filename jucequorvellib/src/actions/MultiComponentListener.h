#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// Watches an ordered list of components and, whenever one of them changes its layout, emits
// "sendfirstvisible" with the index of the first one whose own visible flag is set.
class MultiComponentListener : public ISmartComponentListener, public Signals, public Slots
{
public:
    // Reads a `multicomponentlistener` node; throws CException on a malformed one.
    static std::unique_ptr<MultiComponentListener> Create(const void* node, const std::string& title,
                                                          DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    explicit MultiComponentListener(const std::string& title);
    ~MultiComponentListener() override;

    void AddComponent(SmartComponent* component);

    void onSmartComponentLayoutChanged(SmartComponent* component, bool showing) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    std::size_t GetComponentCount() const { return mComponents.size(); }

private:
    std::vector<SmartComponent*> mComponents;
    boost::signals2::signal<void(int)> mSendFirstVisible;
};

} // namespace Quorvel::JuceQuorvelLib
