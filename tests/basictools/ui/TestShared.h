#pragma once

#include "basictools/ui/BasicShared.h"

#include <string>

namespace Quorvel {

// Stand-ins for the GUI builder's signal and slot registries.
class Signals
{
};
class Slots
{
};

namespace test {

// A builder state with one component, "knob", that sends and receives.
class TestShared : public BasicShared
{
public:
    Signals* FindSignals(const std::string& name) override { return name == "knob" ? &mSignals : nullptr; }
    Slots* FindSlots(const std::string& name) override { return name == "knob" ? &mSlots : nullptr; }

    Signals mSignals;
    Slots mSlots;
};

} // namespace test
} // namespace Quorvel
