#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/TagTables.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel {
class Signals;
}

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class SShared;

// What a widget creator receives: the element, the title the widget is registered under, the
// build context, and the flag it clears when the widget builds (or refuses) its own children.
struct ComponentRequest
{
    rapidxml::xml_node<char>* node = nullptr;
    std::string tag;
    std::string title;
    SShared& context;
    bool buildChildren = true;
    // The sample viewers' shared sample memory, chosen by the element's "memory-index" (null when
    // none matches).
    Signals* sampleMemory = nullptr;
};

using ComponentCreator = std::function<std::unique_ptr<SmartComponent>(ComponentRequest& request)>;

// The component factory: a creator per tag text. Subsystems register their widgets as they
// arrive; the tags of the table without a creator are listed by MissingTags.
class ComponentFactory
{
public:
    // The process-wide factory with the creators that come with the builder.
    static ComponentFactory& Instance();

    void Register(std::string_view tag, ComponentCreator creator) { mCreators.Register(tag, std::move(creator)); }
    void Unregister(std::string_view tag) { mCreators.Unregister(tag); }
    const ComponentCreator* Find(std::string_view tag) const { return mCreators.Find(tag); }
    std::vector<std::string_view> MissingTags() const { return mCreators.Missing(ComponentTags()); }

private:
    ComponentFactory();

    TagRegistry<ComponentCreator> mCreators;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
