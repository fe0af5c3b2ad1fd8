#include "jucequorvellib/src/dialogs/SampleMissingPopup.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"
#include "jucequorvellib/src/widgets/IButton.h"
#include "jucequorvellib/src/widgets/TextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Quorvel::JuceQuorvelLib {

namespace {

// One row's request to locate its sample, delivered on the message thread after the click.
struct LocateMessage final : juce::Message
{
    LocateMessage(std::int32_t index, std::string path) : mIndex(index), mPath(std::move(path)) {}
    std::int32_t mIndex;
    std::string mPath;
};

bool IsFound(std::int32_t status)
{
    return status == ISamplesManager::kSuccess || status == ISamplesManager::kInvalidFilename ||
           status == ISamplesManager::kEmptySample;
}

// The platform's chooser, shown without a nested loop: it lives in `holder` until it answers.
void ChooseWithJuce(std::unique_ptr<juce::FileChooser>& holder, const std::string& title, const std::string& oldPath,
                    const std::string& patterns, std::function<void(std::optional<std::string>)> done)
{
    const std::filesystem::path start(oldPath);
    const juce::File initial = start.is_absolute() ? juce::File(juce::String::fromUTF8(oldPath.c_str())) : juce::File();
    holder = std::make_unique<juce::FileChooser>(juce::String::fromUTF8(title.c_str()), initial,
                                                 juce::String::fromUTF8(patterns.c_str()), true);
    holder->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [done = std::move(done)](const juce::FileChooser& chooser) {
                            const juce::File result = chooser.getResult();
                            if (result == juce::File())
                                done(std::nullopt);
                            else
                                done(result.getFullPathName().toStdString());
                        });
}

} // namespace

SampleMissingPopup::SampleMissingPopup(const std::string& title)
    : ATopLevelComponent(title, kDarkeningParent | kCenterOnOpening)
{
}

SampleMissingPopup::~SampleMissingPopup()
{
    for (const Manager& entry : mManagers)
        entry.manager->RemoveListener(this);
    mManagers.clear();
    for (MissingSample& row : mMissingSamples)
        row.button->RemoveListener(this);
    if (mOkButton != nullptr)
        mOkButton->RemoveListener(this);
    mMissingSamples.clear();
}

std::unique_ptr<SmartComponent> SampleMissingPopup::Create(const XmlNode* node, const std::string& title,
                                                          BuildContext& context)
{
    if (title != kTitle)
        QUORVEL_THROW(std::string("sample-missing-popup must have title=\"") + kTitle + "\".");
    auto popup = std::make_unique<SampleMissingPopup>(title);
    if (node == nullptr)
        return popup;
    const XmlNode* style = DeclarativeUI::UIBuilderUtils::GetStyleOf(context, node);
    const auto colour = [&](const char* name) {
        const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, node, style);
        return attribute != nullptr ? juce::Colour(AColour::GetColourFromAttribute(attribute, context))
                                    : juce::Colour(0u);
    };
    popup->SetRowColours(colour("sample-text-color"), colour("sample-bg-color"), colour("sample-button-hover"));
    const std::string fontName = XMLUtils::GetStringAttribute(context, "sample-font", node, style);
    if (!fontName.empty())
    {
        const juce::Font font = AFont::Instance()->GetFont(fontName);
        const float textSize = XMLUtils::GetRequiredFloatAttribute("sample-textbox-fontsize", node, style,
                                                                   context.mDoubleConstants);
        const float buttonSize = XMLUtils::GetRequiredFloatAttribute("sample-button-fontsize", node, style,
                                                                     context.mDoubleConstants);
        popup->mTextFont = font.withPointHeight(textSize);
        popup->mButtonFont = font.withPointHeight(buttonSize);
    }
    if (const rapidxml::xml_attribute<char>* copy = node->first_attribute("copy-no-relocate"))
        popup->mCopyOnLocate = xml_tools::GetBoolAttributeWithConstants(
            copy, std::string(node->name(), node->name_size()), context.mDoubleConstants, context.mStringConstants,
            context.mReferenceSyntax);
    return popup;
}

void SampleMissingPopup::SetRowColours(juce::Colour text, juce::Colour background, juce::Colour buttonHover)
{
    mRowTextColour = text;
    mRowBackgroundColour = background;
    mButtonHoverColour = buttonHover;
}

void SampleMissingPopup::AddSamplesManager(ISamplesManager* manager)
{
    if (manager == nullptr)
        return;
    if (std::any_of(mManagers.begin(), mManagers.end(), [&](const Manager& m) { return m.manager == manager; }))
        return;
    mManagers.push_back({manager, manager->GetSampleIndices()});
    manager->AddListener(this);
}

void SampleMissingPopup::SampleStatusChanged(std::int32_t sampleIndex, std::int32_t status, const std::string& path)
{
    mStatusArrived = true;
    if (IsFound(status))
    {
        RemoveRow(sampleIndex);
        if (mMissingSamples.empty() && isVisible())
            CloseComponent();
        return;
    }
    AddOrUpdateRow(sampleIndex, path);
    if (!isVisible())
        OpenComponent();
}

void SampleMissingPopup::RemoveManagerRows(ISamplesManager* manager)
{
    const auto entry =
        std::find_if(mManagers.begin(), mManagers.end(), [&](const Manager& m) { return m.manager == manager; });
    if (entry == mManagers.end())
        return;
    const std::vector<std::int32_t> indices = entry->indices;
    mManagers.erase(entry);
    // A manager left behind (replaced, or going) must not report to a popup that may go first.
    manager->RemoveListener(this);
    for (const std::int32_t index : indices)
        RemoveRow(index);
}

void SampleMissingPopup::SamplesManagerDestroyed(ISamplesManager* manager) { RemoveManagerRows(manager); }

void SampleMissingPopup::SamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager)
{
    RemoveManagerRows(oldManager);
    AddSamplesManager(newManager);
}

void SampleMissingPopup::AddOrUpdateRow(std::int32_t sampleIndex, const std::string& path)
{
    for (MissingSample& row : mMissingSamples)
        if (row.index == sampleIndex)
        {
            row.path = path;
            row.textBox->SetText(path);
            return;
        }
    auto button = std::make_unique<IButton>("");
    auto textBox = std::make_unique<TextBox>("");
    button->SetText(mCopyOnLocate ? "Reimport" : "Locate");
    textBox->SetText(path);
    textBox->SetEditable(true);
    textBox->setEnabled(true);
    textBox->SetTextColour(mRowTextColour);
    textBox->SetBackgroundColour(mRowBackgroundColour);
    textBox->SetTextFont(mTextFont, true);
    textBox->GetEditor().setFont(mTextFont);
    button->SetTextColour(mRowTextColour);
    button->SetBackgroundColour(mRowBackgroundColour);
    if (mButtonHoverColour.getARGB() != 0)
        button->GetHoverDrawable().SetBackgroundColour(mButtonHoverColour);
    button->SetTextFont(mButtonFont, true);
    button->AddListener(this);
    addAndMakeVisible(*button);
    addAndMakeVisible(*textBox);
    mMissingSamples.push_back({sampleIndex, path, std::move(button), std::move(textBox)});
    FitHeight();
}

void SampleMissingPopup::RemoveRow(std::int32_t sampleIndex)
{
    const auto entry = std::find_if(mMissingSamples.begin(), mMissingSamples.end(),
                                    [&](const MissingSample& m) { return m.index == sampleIndex; });
    if (entry == mMissingSamples.end())
        return;
    entry->button->RemoveListener(this);
    mMissingSamples.erase(entry);
    FitHeight();
}

int SampleMissingPopup::GetExpectedHeight() const
{
    const float w = static_cast<float>(getWidth());
    const float rows = static_cast<float>(mMissingSamples.size());
    return static_cast<int>(w * mTopRatio) + static_cast<int>(w * mBottomRatio) +
           static_cast<int>(w * mRowRatio * rows);
}

void SampleMissingPopup::FitHeight()
{
    setSize(getWidth(), GetExpectedHeight());
    UpdateLayout();
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTopPart = FindChild(kTopName, true);
    mBottomPart = FindChild(kBottomName, true);
    if (mTopPart == nullptr || mBottomPart == nullptr)
        QUORVEL_THROW("Missing mandatory Top and/or Bottom part in SampleMissingPopup");
    // Each ratio in one division: at the set-up width a part keeps its pixel height (a product
    // with 1 / w would bring 60 pixels of 400 back as 59).
    const float w = static_cast<float>(getWidth());
    const auto ratio = [w](float size) { return w > 0.0f ? size / w : 0.0f; };
    mTopRatio = ratio(static_cast<float>(mTopPart->getHeight()));
    mBottomRatio = ratio(static_cast<float>(mBottomPart->getHeight()));
    SmartComponent* ok = FindChild(kOkButtonName, true);
    if (ok == nullptr || (dynamic_cast<ButtonBase*>(ok) == nullptr && dynamic_cast<IButton*>(ok) == nullptr))
        QUORVEL_THROW("Missing mandatory Ok Button in SampleMissingPopup");
    mOkButton = ok;
    mOkButton->AddListener(this);
    mRowRatio = ratio(static_cast<float>(kRowHeightAtSetUp));
    mTextFontRatio = ratio(mTextFont.getHeightInPoints());
    mButtonFontRatio = ratio(mButtonFont.getHeightInPoints());
    UpdateLayout();
}

void SampleMissingPopup::UpdateLayout()
{
    ATopLevelComponent::UpdateLayout();
    if (mLayoutGuard || mTopPart == nullptr || mBottomPart == nullptr)
        return;
    const int w = getWidth();
    if (getHeight() != GetExpectedHeight())
    {
        mLayoutGuard = true;
        setSize(w, GetExpectedHeight());
        mLayoutGuard = false;
    }
    const int h = getHeight();
    const float width = static_cast<float>(w);
    const int topHeight = static_cast<int>(width * mTopRatio);
    const int bottomHeight = static_cast<int>(width * mBottomRatio);
    mTopPart->setBounds(mTopPart->getX(), 0, mTopPart->getWidth(), topHeight);
    mBottomPart->setBounds(mBottomPart->getX(), h - bottomHeight, mBottomPart->getWidth(), bottomHeight);
    if (!mMissingSamples.empty())
    {
        const int margin = (w * 70) / 2400;
        const int rowHeight = static_cast<int>(mRowRatio * width);
        const int gap = rowHeight / 10;
        const int elementHeight = rowHeight - 2 * gap;
        const int boxWidth = (w * 4) / 5;
        for (std::size_t i = 0; i < mMissingSamples.size(); ++i)
        {
            const int top = mTopPart->getY() + mTopPart->getHeight() + gap + static_cast<int>(i) * rowHeight;
            mMissingSamples[i].textBox->setBounds(margin, top, boxWidth, elementHeight);
            const int buttonX = margin + boxWidth + margin;
            mMissingSamples[i].button->setBounds(buttonX, top, w - margin - buttonX, elementHeight);
        }
    }
    mTextFont = mTextFont.withPointHeight(mTextFontRatio * width);
    mButtonFont = mButtonFont.withPointHeight(mButtonFontRatio * width);
}

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (auto* button = dynamic_cast<IButton*>(component))
    {
        if (component == mOkButton)
        {
            CloseComponent();
            return;
        }
        for (const MissingSample& row : mMissingSamples)
            if (row.button.get() == button)
            {
                // The chooser never opens inside the click: the request goes through the queue.
                postMessage(new LocateMessage(row.index, row.path));
                return;
            }
    }
    ATopLevelComponent::onSmartComponentClicked(component, event);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        Locate(locate->mIndex, locate->mPath);
}

ISamplesManager* SampleMissingPopup::FindManagerOf(std::int32_t sampleIndex) const
{
    for (const Manager& entry : mManagers)
        if (std::find(entry.indices.begin(), entry.indices.end(), sampleIndex) != entry.indices.end())
            return entry.manager;
    return nullptr;
}

void SampleMissingPopup::Locate(std::int32_t sampleIndex, const std::string& oldPath)
{
    ISamplesManager* manager = FindManagerOf(sampleIndex);
    if (manager == nullptr)
        return;
    std::string patterns;
    for (const std::string& extension : manager->GetAcceptedExtensions())
        patterns += (patterns.empty() ? "*" : ";*") + extension;
    const std::string title = "Locate Sample " + std::filesystem::path(oldPath).filename().string();
    // The popup may be gone when the answer comes.
    auto done = [safe = juce::Component::SafePointer<SampleMissingPopup>(this), oldPath](std::optional<std::string> chosen) {
        if (safe != nullptr && chosen.has_value())
            safe->ApplyLocatedFile(oldPath, *chosen);
    };
    if (mFileChooser)
        mFileChooser(title, oldPath, patterns, std::move(done));
    else
        ChooseWithJuce(mOpenChooser, title, oldPath, patterns, std::move(done));
}

void SampleMissingPopup::ApplyLocatedFile(const std::string& oldPath, const std::string& chosen)
{
    std::string newPath = chosen;
    if (mCopyOnLocate)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path folder = fs::path(oldPath).parent_path();
        if (!folder.empty() && !fs::exists(folder, error))
            fs::create_directories(folder, error);
        const fs::path target = folder / fs::path(chosen).filename();
        if (!folder.empty() && fs::copy_file(chosen, target, fs::copy_options::overwrite_existing, error) && !error)
            newPath = fs::absolute(target, error).string();
    }
    // The indices first: each answer may remove rows.
    std::vector<std::int32_t> indices;
    for (const MissingSample& row : mMissingSamples)
        if (row.path == oldPath)
            indices.push_back(row.index);
    for (const std::int32_t index : indices)
    {
        mStatusArrived = false;
        ISamplesManager* manager = FindManagerOf(index);
        if (manager == nullptr)
            continue;
        const std::int32_t status = manager->SetSamplePath(newPath, index, true);
        if (!mStatusArrived)
            SampleStatusChanged(index, status, newPath);
    }
}

} // namespace Quorvel::JuceQuorvelLib
