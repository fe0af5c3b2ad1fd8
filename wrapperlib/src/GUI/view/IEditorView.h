#pragma once

namespace juce {
class Component;
class KeyPress;
} // namespace juce

namespace Quorvel::WrapperLib {

// What the editor's root component asks of the editor view it is attached to. The view lives
// in the plug-in's host layer; the root only knows it through this face.
class IEditorView
{
public:
    virtual ~IEditorView() = default;

    // The JUCE component the host's window holds (the root's parent while attached).
    virtual juce::Component& GetViewComponent() = 0;
    virtual void OpenAbout() = 0;
    // Asks the stand-alone host to open its audio settings (kept for it until it listens).
    virtual void OpenAudioSettings() = 0;
    // The view's shortcut handling, as if the key had been pressed in the editor.
    virtual bool HandleKeyPress(const juce::KeyPress& key) = 0;
    // The next (or previous) GUI size of the builder; nothing at the ends or without sizes.
    virtual void SelectResolution(bool next) = 0;
    // The parameter-mapping manager maps the current slot automatically.
    virtual void Automap() = 0;
    // The host speaks NKS: the size polling pauses after layout changes.
    virtual bool IsNksHost() const = 0;
    // The detected host application's code (7: Logic takes the whole user area as room).
    virtual int GetHostApplication() const = 0;
    // The content's size changed: the view takes it and asks the host window to follow.
    virtual void FitToContent(int width, int height) = 0;
    // The display scale changed: the view lets its children refresh.
    virtual void RefreshChildren() = 0;
    // Reads and clears the controller's repaint request (NKS hosts).
    virtual bool TakeRepaintRequest() = 0;
};

} // namespace Quorvel::WrapperLib
