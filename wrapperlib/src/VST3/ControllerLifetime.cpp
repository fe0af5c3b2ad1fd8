#include "wrapperlib/src/VST3/ControllerLifetime.h"

#include <juce_events/juce_events.h>

namespace Quorvel::WrapperLib {

bool WeakControllerRef::Run(const std::function<void(BaseController&)>& call) const
{
    const auto cell = mCell.lock();
    if (cell == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(cell->mutex);
    if (cell->owner == nullptr)
        return false;
    call(*cell->owner);
    return true;
}

bool WeakControllerRef::IsAlive() const
{
    const auto cell = mCell.lock();
    if (cell == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(cell->mutex);
    return cell->owner != nullptr;
}

ControllerLifetime::ControllerLifetime(BaseController& owner)
    : mCell(std::make_shared<ControllerLifetimeDetail::Cell>())
{
    mCell->owner = &owner;
}

ControllerLifetime::~ControllerLifetime() { Expire(); }

void ControllerLifetime::Expire()
{
    std::lock_guard<std::recursive_mutex> lock(mCell->mutex);
    mCell->owner = nullptr;
}

void CallControllerAfterDelay(int milliseconds, const WeakControllerRef& controller,
                              std::function<void(BaseController&)> call)
{
    juce::Timer::callAfterDelay(milliseconds, [controller, call = std::move(call)] { controller.Run(call); });
}

} // namespace Quorvel::WrapperLib
