#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Turns a path into four texts, sent as the signals "FilePath", "FileNameWithExt", "FileName"
// and "ParentFolderName". The path comes from a data parameter (bound form: every change, and
// the end of the GUI's loading) or from calls of the slot "FormatFilePath" (unbound form).
class FilePathFormatter : public Signals,
                          public Slots,
                          public ISmartComponentListener,
                          public DeclarativeUI::IViewControlled
{
public:
    // Reads a `file-path-formatter` node; throws CException on a malformed one.
    static std::unique_ptr<FilePathFormatter> Create(const void* node, const std::string& title,
                                                     DeclarativeUI::BuildContext& context);

    FilePathFormatter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      std::vector<std::uint32_t>&& ids);

    void FormatFilePath(const std::string& text);
    void OnParamChanged(std::uint32_t id) override;
    // The bound form sends the stored path once the GUI is complete.
    void onAllGUILoaded() override;

    bool IsBound() const { return !GetEntries().empty(); }
    const std::string& GetName() const { return mName; }

    std::string mEmptyPathFileName;
    std::string mEmptyPathParentFolderName;
    bool mCheckIfPathExists = true;

private:
    std::string mName;
    boost::signals2::signal<void(const std::string&)> mFilePath;
    boost::signals2::signal<void(const std::string&)> mFileNameWithExt;
    boost::signals2::signal<void(const std::string&)> mFileName;
    boost::signals2::signal<void(const std::string&)> mParentFolderName;
};

} // namespace Quorvel::JuceQuorvelLib
