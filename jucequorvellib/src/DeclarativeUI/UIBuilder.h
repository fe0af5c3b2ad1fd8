#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IParameterControllerGenerator.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class IParameterController;
class IViewControlled;

// The declarative GUI builder as the plug-in sees it: what a product's builder supplies (the
// widgets' parameter controllers and their rebinding, parameter-name resolution, product widgets,
// the parameter dump). The building itself comes with the component factory.
class UIBuilder : public IParameterControllerGenerator
{
public:
    explicit UIBuilder(int slotIndex) : mSlotIndex(slotIndex) {}
    ~UIBuilder() override = default;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    virtual void DumpParameters(bool all) = 0;
    virtual SmartComponent* CreateProductComponent(const rapidxml::xml_node<char>* node, const std::string& title)
    {
        (void)node;
        (void)title;
        return nullptr;
    }
    // The id of a parameter named in the GUI description; `internal` says on entry which kind of
    // parameter the widget expects and, in strict mode, on return which kind was found.
    virtual std::optional<std::uint32_t> ResolveParamId(const std::string& componentName,
                                                        const std::string& parameterName, bool& internal) = 0;

    // Unresolved parameter names are errors.
    bool IsStrictParamNames() const { return mStrictParamNames; }
    void SetStrictParamNames(bool strict) { mStrictParamNames = strict; }
    int GetSlotIndex() const { return mSlotIndex; }

private:
    int mSlotIndex;
    bool mStrictParamNames = false;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
