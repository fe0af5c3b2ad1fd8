#pragma once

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
// widgets' parameter controllers, parameter-name resolution, product widgets, the parameter
// dump). The building itself comes with the component factory.
class UIBuilder
{
public:
    explicit UIBuilder(int slotIndex) : mSlotIndex(slotIndex) {}
    virtual ~UIBuilder() = default;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    virtual std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent* widget,
                                                                            IViewControlled* listener) = 0;
    // Rebinds a controller made by this builder to another parameter.
    virtual void ChangeParameter(IParameterController* controller, std::uint32_t newId) = 0;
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
