#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"

#include "jucequorvellib/src/DeclarativeUI/BuilderWidgets.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

CpuMeter::CpuMeter(const std::string& title, IParameterControllerGenerator* generator, std::uint32_t id)
    : SmartComponent(title), IViewControlled(generator, {id}, this)
{}

void CpuMeter::OnParamChanged(std::uint32_t id)
{
    (void)id;
    repaint();
}

ComponentFactory& ComponentFactory::Instance()
{
    static ComponentFactory factory;
    return factory;
}

ComponentFactory::ComponentFactory()
{
    const ComponentCreator plain = [](ComponentRequest& request) {
        return std::make_unique<SmartComponent>(request.title);
    };
    Register("label", plain);
    Register("smartcomponent", plain);
    Register("plaincomponent", plain);
    Register("cpumeter", [](ComponentRequest& request) -> std::unique_ptr<SmartComponent> {
        const ParamAttributesWithExpectedNames parameters =
            ResolveParamAttribute(request.node, request.title, request.context);
        return std::make_unique<CpuMeter>(request.title, request.context.mGenerator, parameters.id);
    });
    Register("modulation_drag_source_display", [](ComponentRequest& request) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<ModulationDragSourceDisplay>(request.title);
    });
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
