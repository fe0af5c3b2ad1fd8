#include "platform/vst3/SwappableParameterContainer.h"

namespace Steinberg::Vst {

SwappableParameterContainer::SwappableParameterContainer()
{
    for (auto& set : mSets)
    {
        set = std::make_unique<ParameterContainer>();
        set->init(0);
    }
}

SwappableParameterContainer::~SwappableParameterContainer() = default;

Parameter* SwappableParameterContainer::GetAt(const ParameterContainer& set, int32 index)
{
    if (index < 0 || index >= set.getParameterCount())
        return nullptr;
    return set.getParameterByIndex(index);
}

} // namespace Steinberg::Vst
