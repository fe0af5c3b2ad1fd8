#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// One parameter id per role of a widget class, in the class's role order; kNoParamId marks a
// role the description left unbound.
struct ParamList
{
    std::vector<std::uint32_t> mParamIds;
};

// What a creator assembles before it constructs a widget bound by roles.
struct ParamListDescription
{
    std::vector<std::string> roleNames;
    std::vector<std::string> titles;
    std::vector<std::uint32_t> ids;
    IParameterControllerGenerator* generator = nullptr;
};

// The roles of the piano-roll family, in the order their widgets index them.
inline constexpr std::array<std::string_view, 6> kFreePianoRollRoles = {"IsRunning", "CurentPosition", "Data",
                                                                        "TrackLength", "Scale", "ScaleMode"};
inline constexpr std::array<std::string_view, 3> kFreeVelocityRollRoles = {"IsRunning", "CurentPosition",
                                                                           "TrackLength"};

// A binding whose entry k is role k of the widget class: the widget reaches a role's controller
// by index, and the role list follows every rebinding.
class IViewControlledWithParamList : public IViewControlled, public ParamList
{
public:
    IViewControlledWithParamList(IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
                                 IControlledComponent* component)
        : IViewControlled(generator, ids, component), ParamList{ids}
    {
    }

    void OnParamIdChanged(int index, std::uint32_t id) override;

    // The per-role id list from the titled parameter nodes (`titles` parallel to `ids`). Throws
    // CException when the role count and the role names disagree, or for a title that names no
    // role.
    static void ResolveParamList(std::vector<std::uint32_t>& result, const IControlledComponent* component,
                                 std::size_t roleCount, const ParamListDescription& description,
                                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles);
    // Throws CException text + ": Missing required parameter ." when the role is unbound.
    void CheckRequiredParam(const std::string& text, std::size_t roleIndex) const;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
