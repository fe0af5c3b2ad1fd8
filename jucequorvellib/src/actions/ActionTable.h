#pragma once

#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class ISmartComponentListener;
class SmartComponent;

// What the actions that follow other actions look up while they are created: the actions built
// so far by title, and the GUI's root component.
class IActionTable
{
public:
    virtual ~IActionTable() = default;
    // The action registered under `title`; null when none.
    virtual ISmartComponentListener* FindAction(const std::string& title) = 0;
    // The component of the whole GUI; null before it exists.
    virtual SmartComponent* GetRootComponent() = 0;
};

// The builder's shared context as the table.
class SSharedActionTable final : public IActionTable
{
public:
    explicit SSharedActionTable(DeclarativeUI::SShared& shared) : mShared(shared) {}
    ISmartComponentListener* FindAction(const std::string& title) override { return mShared.FindAction(title); }
    SmartComponent* GetRootComponent() override { return mShared.mRootComponent; }

private:
    DeclarativeUI::SShared& mShared;
};

// The builder's creator of an action that needs the components and the table of actions.
template <typename Action>
DeclarativeUI::ActionCreator WithActionTable()
{
    return [](rapidxml::xml_node<char>* node, const std::string& title,
              DeclarativeUI::SShared& shared) -> std::unique_ptr<ISmartComponentListener> {
        SSharedActionTable table(shared);
        return Action::Create(node, title, shared, shared, table);
    };
}

} // namespace Quorvel::JuceQuorvelLib
