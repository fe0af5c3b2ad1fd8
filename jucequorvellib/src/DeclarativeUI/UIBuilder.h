#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IParameterControllerGenerator.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib {
class ISmartComponentListener;
class SmartComponent;
} // namespace Quorvel::JuceQuorvelLib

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
    // ---- Product hooks of the component factory, the shared components and the actions node -----
    // The product's own widgets for a tag the factory has no creator for; the caller owns the result.
    virtual SmartComponent* CreateProductComponent(const rapidxml::xml_node<char>* node, const std::string& title)
    {
        (void)node;
        (void)title;
        return nullptr;
    }
    // The slider views ("slider", "softbar" and the others of the slider factory): true when `result`
    // was made for the tag. A slider never takes child widgets from its element.
    virtual bool CreateSliderComponent(SmartComponent*& result, const rapidxml::xml_node<char>* node,
                                       const std::string& tag, const std::string& title)
    {
        (void)result;
        (void)node;
        (void)tag;
        (void)title;
        return false;
    }
    // The widgets of the product variants (instruments the registry lists as such); `buildChildren`
    // is cleared when the widget builds its own children.
    virtual SmartComponent* CreateProductVariantComponent(const rapidxml::xml_node<char>* node,
                                                          const std::string& title, bool& buildChildren)
    {
        (void)node;
        (void)title;
        buildChildren = true;
        return nullptr;
    }
    // A shared component the builder does not know; false fails the build. Accepting what it does
    // not know keeps descriptions of richer products loading.
    virtual bool BuildProductSharedComponent(rapidxml::xml_node<char>* node)
    {
        (void)node;
        return true;
    }
    // An action for a tag outside the actions table; the caller owns the result.
    virtual ISmartComponentListener* CreateProductAction(rapidxml::xml_node<char>* node, const std::string& title)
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
