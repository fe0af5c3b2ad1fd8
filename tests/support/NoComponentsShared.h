#pragma once

#include "basictools/ui/BasicShared.h"

#include <string>

namespace Quorvel::test {

// A description reader's shared state with constants only: no component answers by name.
class NoComponentsShared : public BasicShared
{
public:
    Signals* FindSignals(const std::string&) override { return nullptr; }
    Slots* FindSlots(const std::string&) override { return nullptr; }
};

} // namespace Quorvel::test
