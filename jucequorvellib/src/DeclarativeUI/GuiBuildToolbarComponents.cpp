#include "jucequorvellib/src/DeclarativeUI/GuiBuildToolbarComponents.h"

#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/widgets/Button.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

bool IsButton(SmartComponent& component)
{
    return dynamic_cast<Button*>(&component) != nullptr;
}

} // namespace

const char* ToolbarComponents::NameOf(Place place)
{
    static constexpr std::array<const char*, kPlaceCount> kNames{"ToolbarPreset", "searchbar", "All Sounds Button",
                                                                 "Toolbar_Preset_Lib", "Tags List"};
    return kNames.at(static_cast<std::size_t>(place));
}

ToolbarComponents::ClassCheck& ToolbarComponents::ClassCheckOf(Place place)
{
    static std::array<ClassCheck, kPlaceCount> checks{nullptr, nullptr, IsButton, IsButton, nullptr};
    return checks.at(static_cast<std::size_t>(place));
}

void ToolbarComponents::Cache(const SShared& context)
{
    for (int index = 0; index < kPlaceCount; ++index) {
        const auto place = static_cast<Place>(index);
        if (mCached[static_cast<std::size_t>(index)] != nullptr)
            continue;
        SmartComponent* component = context.FindComponent(NameOf(place));
        const ClassCheck& isExpected = ClassCheckOf(place);
        if (component != nullptr && isExpected && isExpected(*component))
            mCached[static_cast<std::size_t>(index)] = component;
    }
}

SmartComponent* ToolbarComponents::Get(Place place) const
{
    return mCached.at(static_cast<std::size_t>(place)).getComponent();
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
