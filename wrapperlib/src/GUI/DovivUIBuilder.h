#pragma once

#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib {
class IPresetManager;
}

namespace Quorvel::WrapperLib {

class IParamManager;
class IParamMappingQueries;
class ParameterDescriptors;
struct ParamDescriptor;

// What the plug-in's UI builder needs of the controller that made it.
class IUIBuilderHost
{
public:
    virtual ~IUIBuilderHost() = default;
    virtual IParamManager& GetParamManager() = 0;
    // The descriptor set of the instrument in `slot` (the slot table the controller uses now).
    virtual const ParameterDescriptors* GetSlotDescriptors(int slot) const = 0;
    virtual IParamMappingQueries* GetMappingManager() = 0;
    // The preset manager the GUI works with; null while the controller has none.
    virtual JuceQuorvelLib::IPresetManager* GetPresetManager() { return nullptr; }
};

// The plug-in's UI builder, bound to one instrument slot: it builds the editor's GUI, gives every widget parameter its
// DovivGuiParamController, resolves the parameter names of the GUI description to ids of its slot
// and dumps the slot's parameters for debugging.
class DovivUIBuilder : public JuceQuorvelLib::DeclarativeUI::EditorUIBuilder
{
public:
    using IParameterController = JuceQuorvelLib::DeclarativeUI::IParameterController;
    using IViewControlled = JuceQuorvelLib::DeclarativeUI::IViewControlled;

    DovivUIBuilder(IUIBuilderHost& host, int slotIndex);
    ~DovivUIBuilder() override;

    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, JuceQuorvelLib::SmartComponent* widget,
                                                                    IViewControlled* listener) override;
    void UpdateParameterController(IParameterController* controller, std::uint32_t newId) override;
    // Writes "param.txt" in the user's Desktop folder; an unwritable file only loses its lines.
    void DumpParameters(bool all) override;
    // Writes the dump to `out`: host parameters (leaving out the MIDI CC helpers unless `all`),
    // then internal ones, each with its items.
    void WriteParameterDump(std::ostream& out, bool all);
    std::optional<std::uint32_t> ResolveParamId(const std::string& componentName, const std::string& parameterName,
                                                bool& internal) override;
    JuceQuorvelLib::IPresetManager* GetPresetManager() { return mHost.GetPresetManager(); }

protected:
    // The slot's texts (the skin) live in the preset manager.
    void PrepareBuild(JuceQuorvelLib::DeclarativeUI::SShared& context) override;

private:
    void WriteParameterLine(std::ostream& out, std::uint32_t id, const ParamDescriptor& descriptor);

    IUIBuilderHost& mHost;
};

} // namespace Quorvel::WrapperLib
