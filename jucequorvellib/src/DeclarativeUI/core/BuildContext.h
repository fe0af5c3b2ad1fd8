#pragma once

#include "basictools/ui/BasicShared.h"
#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"
#include "jucequorvellib/src/DeclarativeUI/core/PredefinedStyles.h"

#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class UIBuilder;

// The "no parameter" id of the whole GUI.
inline constexpr std::uint32_t kNoParameter = 0xFFFFFFFFu;

// The id of a parameter named in the description (kNoParameter when unknown); `internal` says on
// entry which kind the widget expects and may be updated with the kind found.
using ParameterNameResolver =
    std::function<std::uint32_t(const std::string& componentTitle, const std::string& parameterName, bool& internal)>;

// The part of a build context that the description language needs, free of the GUI kit: the
// constant store (from BasicShared), styles, templates, the parameter-name resolver and the
// controller generator, and what the constants node reads of its builder. The editor's context
// adds the component and action registries on top.
class BuildContext : public BasicShared
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    struct InstrumentCounts
    {
        int entries = 0;
        int variations = 0;
    };

    ~BuildContext() override;

    // The mode's resolver (strict ${NAME} references, or plain macros), then the expansion of a
    // whole "item_list(PARAM)" into the discrete parameter's item names joined by commas.
    std::string ResolveValue(std::string_view text);
    // The mode's lenient resolver: ${NAME} of an unknown name stays as written.
    std::string ResolveLenient(std::string_view text) const;

    // ---- Styles and templates ----------------------------------------------------------------
    PredefinedStyles mStyles;
    ComponentTemplates mTemplates;
    // True while a template body is expanded: arguments may then hide constants.
    bool mInTemplate = false;
    // The ids of the templates being expanded, outermost first: a template that calls itself,
    // directly or through others, is refused instead of recursing until the stack overflows.
    std::vector<std::string> mTemplateChain;

    // ---- Parameters ----------------------------------------------------------------------------
    ParameterNameResolver mResolveParameterId;
    bool mStrictParameterNames = false;
    UIBuilder* mGenerator = nullptr;
    // The number of parameters a widget can bind: a multi-param index range larger than it is
    // refused before iterating. The owner sets the real count.
    std::uint32_t mParameterCount = 65536;

    // ---- What the constants node reads of its builder ------------------------------------------
    int mSlotIndex = 0;
    bool mHosted = false;
    bool mSoundDesignMode = false;
    std::string mProductName;
    std::optional<InstrumentCounts> mInstruments;
    std::vector<std::string> mSkins;
    std::string mCurrentSkin;
    std::uint32_t mSizeParameterId = kNoParameter;
    std::string mCurrentSizeName;
    // The preset manager's per-slot text store (the default skin is kept there).
    std::function<std::optional<std::string>(const std::string& key)> mReadSlotText;
    std::function<void(const std::string& key, const std::string& value, bool notify)> mWriteSlotText;
    std::chrono::microseconds mConstantsTime{0};

    // ---- What the widgets' common attributes read --------------------------------------------------
    // Components that show tooltips, by name ("tooltip-container").
    std::map<std::string, SmartComponent*, std::less<>> mTooltipContainers;
    // Checks that every component lies inside its parent.
    bool mCheckBounds = false;
    // The kind of host the editor runs in; 2 moves the host's own cursor after unbounded drags.
    std::int32_t mHostKind = 0;

    // ---- Included files (read by the builder's file layer) --------------------------------------
    std::function<void(XmlNode* element)> mBuildXmlFileNode;     // "xmlfile" in constants
    std::function<void(XmlNode* element)> mBuildTemplateXmlFile; // "template-xml-file" in templates
    std::function<void(XmlNode* element)> mBuildPredefXmlFile;   // "predef-xml-file" in styles
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
