#pragma once

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// A widget that follows the GUI size (the window-resize buttons): the builder tells it after every
// resolution change that found its resolution.
class IWindowResizer
{
public:
    virtual ~IWindowResizer() = default;
    virtual void OnResolutionChanged() = 0;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
