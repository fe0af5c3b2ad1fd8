#pragma once

#include "jucequorvellib/src/dialogs/ISamplesManager.h"
#include "jucequorvellib/src/widgets/ATopLevelComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

class IButton;
class TextBox;

// The popup that lists the samples its managers cannot find ("sample-missing-popup", title
// "SampleMissingPopup"): one row per missing sample, its path in a text box and a button
// ("Locate", or "Reimport" when a located file is copied next to the old path). A report of a
// missing sample adds or updates its row and opens the popup; a report of a sample that is fine
// removes its row and closes the popup with the last one. The popup's height follows its rows;
// rows and fonts scale with its width. Message thread only.
class SampleMissingPopup : public ATopLevelComponent,
                           public ISamplesManager::IListener,
                           public juce::MessageListener
{
public:
    static constexpr const char* kTitle = "SampleMissingPopup";
    static constexpr const char* kTopName = "SampleMissingPopup Top";
    static constexpr const char* kBottomName = "SampleMissingPopup Bottom";
    static constexpr const char* kOkButtonName = "SampleMissingPopup Ok Button";
    // A row's height at the width the popup has when it is set up.
    static constexpr int kRowHeightAtSetUp = 100;

    // One row: the sample, the text box showing its path and its locate button.
    struct MissingSample
    {
        std::int32_t index;
        std::string path;
        std::unique_ptr<IButton> button;
        std::unique_ptr<TextBox> textBox;
    };

    // Asks the user for the file that replaces `oldPath`: `done` gets the chosen file's full path,
    // or nothing when the user cancels. Never a nested loop: the answer may come later.
    using FileChooser = std::function<void(const std::string& title, const std::string& oldPath,
                                           const std::string& patterns,
                                           std::function<void(std::optional<std::string>)> done)>;

    explicit SampleMissingPopup(const std::string& title);
    ~SampleMissingPopup() override;

    // Throws CException unless the title is "SampleMissingPopup".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title, BuildContext& context);

    // Listens to the manager (once) and keeps a copy of the indices it manages now.
    void AddSamplesManager(ISamplesManager* manager);

    // ISamplesManager::IListener
    void SampleStatusChanged(std::int32_t sampleIndex, std::int32_t status, const std::string& path) override;
    void SamplesManagerDestroyed(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) override;

    // juce::MessageListener: a row's locate request, posted by its button.
    void handleMessage(const juce::Message& message) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    // The locate step of one row: asks for a file, then gives it to the manager of the index for
    // every row that showed the same path.
    void Locate(std::int32_t sampleIndex, const std::string& oldPath);
    void SetFileChooser(FileChooser chooser) { mFileChooser = std::move(chooser); }

    // trunc(w x top ratio) + trunc(w x bottom ratio) + trunc(w x row ratio x rows).
    int GetExpectedHeight() const;
    const std::vector<MissingSample>& GetMissingSamples() const { return mMissingSamples; }
    IButton* GetRowButton(std::size_t row) const { return mMissingSamples.at(row).button.get(); }
    TextBox* GetRowTextBox(std::size_t row) const { return mMissingSamples.at(row).textBox.get(); }
    std::size_t GetManagerCount() const { return mManagers.size(); }
    bool IsCopyOnLocate() const { return mCopyOnLocate; }
    void SetCopyOnLocate(bool copy) { mCopyOnLocate = copy; }
    const juce::Font& GetTextFont() const { return mTextFont; }
    const juce::Font& GetButtonFont() const { return mButtonFont; }
    void SetTextFont(const juce::Font& font) { mTextFont = font; }
    void SetButtonFont(const juce::Font& font) { mButtonFont = font; }
    void SetRowColours(juce::Colour text, juce::Colour background, juce::Colour buttonHover);

private:
    struct Manager
    {
        ISamplesManager* manager;
        std::vector<std::int32_t> indices;
    };

    void AddOrUpdateRow(std::int32_t sampleIndex, const std::string& path);
    void RemoveRow(std::int32_t sampleIndex);
    void FitHeight();
    ISamplesManager* FindManagerOf(std::int32_t sampleIndex) const;
    void RemoveManagerRows(ISamplesManager* manager);
    void ApplyLocatedFile(const std::string& oldPath, const std::string& chosen);

    bool mCopyOnLocate = false;
    std::vector<MissingSample> mMissingSamples;
    std::vector<Manager> mManagers;
    float mTopRatio = 0.0f;
    float mBottomRatio = 0.0f;
    float mRowRatio = 0.0f;
    float mTextFontRatio = 1.0f;
    float mButtonFontRatio = 1.0f;
    SmartComponent* mTopPart = nullptr;
    SmartComponent* mBottomPart = nullptr;
    SmartComponent* mOkButton = nullptr;
    bool mLayoutGuard = false;
    juce::Colour mRowTextColour{0u};
    juce::Colour mRowBackgroundColour{0u};
    juce::Font mTextFont;
    juce::Colour mButtonHoverColour{0u};
    juce::Font mButtonFont;
    bool mStatusArrived = false;
    FileChooser mFileChooser;
    std::unique_ptr<juce::FileChooser> mOpenChooser;
};

} // namespace Quorvel::JuceQuorvelLib
