#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <boost/signals2/signal.hpp>

#include <array>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// The twenty built-in signals of a component, each created on the first request of its name.
// Each name has one signature; the arrays are indexed by BuiltInSignal.
struct SmartComponent::BuiltInSignals
{
    using Void = boost::signals2::signal<void()>;
    using Int = boost::signals2::signal<void(int)>;
    using String = boost::signals2::signal<void(const std::string&)>;

    std::array<std::unique_ptr<Void>, kBuiltInSignalCount> voids;
    std::array<std::unique_ptr<Int>, kBuiltInSignalCount> ints;
    std::array<std::unique_ptr<String>, kBuiltInSignalCount> strings;
};

struct BuiltInSignalInfo
{
    const char* name;
    SmartComponent::BuiltInSignal which;
    SignalType kind;
};

// In the order the names are matched.
inline constexpr std::array<BuiltInSignalInfo, SmartComponent::kBuiltInSignalCount> kBuiltInSignalTable{{
    {"ComponentChanged", SmartComponent::BuiltInSignal::ComponentChanged, e_void_string},
    {"MouseDown", SmartComponent::BuiltInSignal::MouseDown, e_void_string},
    {"MouseDownVoid", SmartComponent::BuiltInSignal::MouseDownVoid, e_void_void},
    {"MouseUpVoid", SmartComponent::BuiltInSignal::MouseUpVoid, e_void_void},
    {"MouseClick", SmartComponent::BuiltInSignal::MouseClick, e_void_int},
    {"MouseDoubleClickVoid", SmartComponent::BuiltInSignal::MouseDoubleClickVoid, e_void_void},
    {"MouseHover", SmartComponent::BuiltInSignal::MouseHover, e_void_int},
    {"IsVisible", SmartComponent::BuiltInSignal::IsVisible, e_void_void},
    {"IsNotVisible", SmartComponent::BuiltInSignal::IsNotVisible, e_void_void},
    {"SwitchToVisible", SmartComponent::BuiltInSignal::SwitchToVisible, e_void_void},
    {"SwitchToNotVisible", SmartComponent::BuiltInSignal::SwitchToNotVisible, e_void_void},
    {"HeightChanged", SmartComponent::BuiltInSignal::HeightChanged, e_void_int},
    {"WidthChanged", SmartComponent::BuiltInSignal::WidthChanged, e_void_int},
    {"ComponentDraggedY", SmartComponent::BuiltInSignal::ComponentDraggedY, e_void_int},
    {"TextChanged", SmartComponent::BuiltInSignal::TextChanged, e_void_string},
    {"TextChangedVoid", SmartComponent::BuiltInSignal::TextChangedVoid, e_void_void},
    {"VisibilityChanged", SmartComponent::BuiltInSignal::VisibilityChanged, e_void_int},
    {"IsShown", SmartComponent::BuiltInSignal::IsShown, e_void_int},
    {"EnablementChanged", SmartComponent::BuiltInSignal::EnablementChanged, e_void_int},
    {"NewTooltipMessage", SmartComponent::BuiltInSignal::NewTooltipMessage, e_void_string},
}};

} // namespace Quorvel::JuceQuorvelLib
