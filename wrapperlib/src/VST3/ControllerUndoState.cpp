#include "wrapperlib/src/VST3/ControllerUndoState.h"

#include <juce_events/juce_events.h>

namespace Quorvel::WrapperLib {

UndoSystem::Poster ControllerUndoState::MessageThreadPoster()
{
    return [](std::function<void()> call) { return juce::MessageManager::callAsync(std::move(call)); };
}

ControllerUndoState::ControllerUndoState()
    : mSystem(std::make_unique<UndoSystem>(UndoSystem::SteadyClockNs, MessageThreadPoster()))
{
}

ControllerUndoState::~ControllerUndoState() = default;

void ControllerUndoState::ResetSystem(UndoSystem::Clock clock, UndoSystem::Poster poster, UndoSystem::Limits limits)
{
    mSystem = std::make_unique<UndoSystem>(std::move(clock), std::move(poster), limits);
}

} // namespace Quorvel::WrapperLib
