#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <cstdint>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// The processor-load display: a plain widget bound to one parameter.
class CpuMeter : public SmartComponent, public IViewControlled
{
public:
    CpuMeter(const std::string& title, IParameterControllerGenerator* generator, std::uint32_t id);
    void OnParamChanged(std::uint32_t id) override;
};

// A widget that starts modulation drags; it reads nothing from its element.
class ModulationDragSourceDisplay : public SmartComponent
{
public:
    explicit ModulationDragSourceDisplay(const std::string& title) : SmartComponent(title) {}
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
