#pragma once

// What the plug-in's UI builder needs of its controller, with fake parameters, for the editor
// tests; and the editor's pictures kept as build artefacts for a person to look at.
#include "../FakeParamManager.h"

#include "wrapperlib/src/GUI/DovivUIBuilder.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <string>

namespace Quorvel::WrapperLib::guitest {

class EditorBuilderHost : public IUIBuilderHost
{
public:
    IParamManager& GetParamManager() override { return mManager; }
    const ParameterDescriptors* GetSlotDescriptors(int) const override { return &mDescriptors; }
    IParamMappingQueries* GetMappingManager() override { return nullptr; }

    FakeParamManager mManager;
    ParameterDescriptors mDescriptors;
};

// Writes the image as build/artefacts/<name>; false when it could not be written.
inline bool SaveArtefact(const juce::Image& image, const std::string& name)
{
    const std::filesystem::path png = std::filesystem::path(HARLOWE_BINARY_ROOT) / "artefacts" / name;
    std::filesystem::create_directories(png.parent_path());
    juce::File file(png.string());
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

} // namespace Quorvel::WrapperLib::guitest
