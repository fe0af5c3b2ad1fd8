#include "jucequorvellib/src/actions/ModulationManager.h"

#include "basictools/CException.h"
#include "basictools/StringUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"
#include "jucequorvellib/src/actions/core/UnisonBudget.h"
#include "jucequorvellib/src/widgets/ButtonControlled.h"
#include "jucequorvellib/src/widgets/ModulationManagerDest.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;
using DeclarativeUI::IViewControlled;
using DeclarativeUI::kNoParamId;

namespace {

constexpr const char* kSource = "jucequorvellib/src/actions/ModulationManager";
constexpr const char* kSignalName = "ParameterValueChangedWithParamId";

// Reads the description of a matrix: the node's own attributes win over its style's.
class DescriptionReader
{
public:
    DescriptionReader(const XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context,
                      IActionLookup& lookup)
        : mNode(node), mStyle(DeclarativeUI::UIBuilderUtils::GetStyleOf(context, node)), mTitle(title),
          mContext(context), mLookup(lookup)
    {
    }

    bool Flag(const char* name) const
    {
        const auto* attribute = XMLUtils::FindAttribute(name, mNode, mStyle);
        return attribute != nullptr &&
               ResolveBoolAttribute(XMLUtils::ValueOf(attribute), XMLUtils::NameOf(mNode), name, mContext.mDoubleConstants);
    }

    std::uint32_t Colour(const char* name) const
    {
        return AColour::GetOptionalColourAttribute(name, mNode, mStyle, mContext)
            .value_or(ModulationManagerAttributes::kNoColour);
    }

    // The children of one kind: the node's own, else its style's.
    std::vector<const XmlNode*> Children(const char* tag) const
    {
        std::vector<const XmlNode*> children = ChildrenOf(mNode, tag);
        if (children.empty() && mStyle != nullptr)
            children = ChildrenOf(mStyle, tag);
        return children;
    }

    // The components a child's attribute names, separated by commas; an unknown name throws.
    std::vector<SmartComponent*> Components(const XmlNode* child, const char* attribute) const
    {
        std::vector<SmartComponent*> components;
        const auto* found = child->first_attribute(attribute);
        if (found == nullptr)
            return components;
        std::vector<std::string> names;
        SplitString(mContext.SubstituteConstants(std::string(XMLUtils::ValueOf(found))), names, ",", false);
        for (const std::string& piece : names) {
            const std::string name = Trim(piece, " \t");
            if (name.empty())
                continue;
            SmartComponent* component = mLookup.FindComponent(name);
            if (component == nullptr)
                throw CException("[ModulationManager] " + mTitle + ": component " + name + " not found.", kSource,
                                 __LINE__);
            components.push_back(component);
        }
        return components;
    }

    // The parameter bindings of the named components; a component without one cannot tell its
    // parameter changes, which is what the manager needs of it.
    std::vector<IViewControlled*> Bindings(const XmlNode* child, const char* attribute, const std::string& missing) const
    {
        std::vector<IViewControlled*> bindings;
        for (SmartComponent* component : Components(child, attribute)) {
            auto* binding = dynamic_cast<IViewControlled*>(component);
            if (binding == nullptr)
                throw CException(missing, kSource, __LINE__);
            bindings.push_back(binding);
        }
        return bindings;
    }

    int Integer(const XmlNode* child, const char* attribute, int fallback) const
    {
        const auto* found = child->first_attribute(attribute);
        if (found == nullptr)
            return fallback;
        const double value = ArithmeticExpression(XMLUtils::ValueOf(found)).Evaluate(mContext.mDoubleConstants);
        // Out-of-range or non-numbers would make the conversion undefined.
        if (!(value >= -2147483648.0 && value <= 2147483647.0))
            return fallback;
        return static_cast<int>(value);
    }

    bool ChildFlag(const XmlNode* child, const char* attribute) const
    {
        const auto* found = child->first_attribute(attribute);
        return found != nullptr && ResolveBoolAttribute(XMLUtils::ValueOf(found), XMLUtils::NameOf(child), attribute,
                                                        mContext.mDoubleConstants);
    }

private:
    static std::vector<const XmlNode*> ChildrenOf(const XmlNode* node, const char* tag)
    {
        std::vector<const XmlNode*> children;
        for (const XmlNode* child = node->first_node(tag); child != nullptr; child = child->next_sibling(tag))
            children.push_back(child);
        return children;
    }

    const XmlNode* mNode;
    const XmlNode* mStyle;
    const std::string& mTitle;
    DeclarativeUI::BuildContext& mContext;
    IActionLookup& mLookup;
};

std::string SourceButtonMessage(const std::string& title, std::size_t source, const std::string& name)
{
    return title + ": src " + std::to_string(source) + ": component " + name + " should be a buttoncontrolled" +
           " connected to the current-mod-src param.";
}

std::string DestinationSelectMessage(const std::string& title, std::size_t destination, const std::string& name)
{
    return title + ": dest " + std::to_string(destination) + ": 'select' component " + name +
           " should be a buttoncontrolled" + " connected to the current-mod-dest param.";
}

const std::string kAmountMessage = "ModulationManager: Src Amount component should have a signal " + std::string(kSignalName);
const std::string kSideChainAmountMessage =
    "ModulationManager: Src SC Amount component should have a signal " + std::string(kSignalName);
const std::string kSideChainMessage = "ModulationManager: Src SC component should have a signal " + std::string(kSignalName);
const std::string kActivatedMessage =
    "ModulationManager: Src Activated component should have a signal " + std::string(kSignalName);

// Ids travel through int signals: the top bit (internal parameters) must survive the trip.
std::int64_t IdOfSignal(int id)
{
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(id));
}

} // namespace

ModulationManagerAttributes ModulationManager::AddAllSrcAndDst(const void* node, const std::string& title,
                                                               DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const DescriptionReader reader(static_cast<const XmlNode*>(node), title, context, lookup);
    ModulationManagerAttributes attributes;
    attributes.mHoverOnSrc = reader.Flag("hover-on-src");
    attributes.mSignalAssignedToDst = reader.Flag("signal-assigned-to-dst");
    attributes.mAllowRemovePopup = reader.Flag("allow-rm-popup");
    attributes.mAssignedColour = reader.Colour("src-color-assigned");
    attributes.mDefaultColour = reader.Colour("src-color-default");
    attributes.mColoursUsed = attributes.mAssignedColour != kNoColour || attributes.mDefaultColour != kNoColour;

    const auto sources = reader.Children("src");
    attributes.mNbSources = sources.size();
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const XmlNode* child = sources[s];
        const int group = reader.Integer(child, "group", 2147483647);
        for (SmartComponent* component : reader.Components(child, "title")) {
            auto* button = dynamic_cast<ButtonControlled*>(component);
            if (button == nullptr)
                throw CException(SourceButtonMessage(title, s, component->GetComponentName()), kSource, __LINE__);
            attributes.mSourceButtons.push_back({s, button, group});
        }
        for (SmartComponent* component : reader.Components(child, "amount"))
            attributes.mAmountComponents.push_back({s, component, dynamic_cast<IViewControlled*>(component)});
        for (IViewControlled* binding : reader.Bindings(child, "sidechain", kSideChainMessage))
            attributes.mSideChainComponents.push_back({s, binding});
        const int scIndex = reader.Integer(child, "sc-amount-param-index", 2147483647);
        for (IViewControlled* binding : reader.Bindings(child, "sc-amount", kSideChainAmountMessage))
            attributes.mSideChainAmountComponents.push_back({s, binding, scIndex});
        for (IViewControlled* binding : reader.Bindings(child, "activated", kActivatedMessage))
            attributes.mActivationComponents.push_back({s, binding});
        if (const auto* groups = child->first_attribute("only-assign-to-groups"))
            attributes.mGroupRestrictions.push_back({s, ActionLogic::ParseGroupList(XMLUtils::ValueOf(groups))});
    }

    const auto destinations = reader.Children("dest");
    attributes.mNbDestinations = destinations.size();
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        const XmlNode* child = destinations[d];
        const bool listen = reader.ChildFlag(child, "listen");
        for (SmartComponent* component : reader.Components(child, "title"))
            attributes.mDestinations[component] = {d, component, dynamic_cast<IViewControlled*>(component),
                                                   dynamic_cast<ModulationManagerDest*>(component), listen};
        for (SmartComponent* component : reader.Components(child, "select"))
            attributes.mDestinationSelects[component] = {d, component};
    }

    for (const XmlNode* child : reader.Children("misc")) {
        const int group = reader.Integer(child, "group", 0);
        for (SmartComponent* component : reader.Components(child, "title"))
            attributes.mOtherComponents.push_back({component, group});
    }
    return attributes;
}

std::unique_ptr<ModulationManager> ModulationManager::Create(const void* node, const std::string& title,
                                                             DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    auto params = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    auto attributes = AddAllSrcAndDst(node, title, context, lookup);
    return std::make_unique<ModulationManager>(title, context.mGenerator, std::move(params), std::move(attributes));
}

std::vector<std::uint32_t> ModulationManager::ResolveIds(const DeclarativeUI::ParamAttributesWithExpectedNames& params)
{
    DeclarativeUI::ParamListDescription description;
    description.roleNames.assign(kParamNames.begin(), kParamNames.end());
    description.roleNames.insert(description.roleNames.end(), params.expectedNames.begin(), params.expectedNames.end());
    std::vector<std::uint32_t> ids;
    IViewControlledWithParamList::ResolveParamList(ids, nullptr, description.roleNames.size(), description, params.ids,
                                                   params.expectedNames);
    return ids;
}

ModulationManager::ModulationManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                     DeclarativeUI::ParamAttributesWithExpectedNames&& params,
                                     const ModulationManagerAttributes&& attributes)
    : ModulationManagerAttributes(attributes),
      ISmartComponentListener(title),
      IViewControlledWithParamList(generator, ResolveIds(params), nullptr),
      mGenerator(generator),
      mBlocks(static_cast<std::size_t>(attributes.mNbDestinations), static_cast<std::size_t>(attributes.mNbSources))
{
    mDestinationTable.assign(static_cast<std::size_t>(mNbDestinations), nullptr);
    for (const auto& [component, entry] : mDestinations)
        if (entry.mIndex < mNbDestinations)
            mDestinationTable[static_cast<std::size_t>(entry.mIndex)] = &entry;
    mRestricted = !mGroupRestrictions.empty();
    mLockFlags.assign(static_cast<std::size_t>(mNbSources), 0);

    CheckRequiredParam(mName, kCurrentModSrc);
    CheckRequiredParam(mName, kFirstAmount);
    mFirstAmountId = ParamIdAt(kFirstAmount);
    mFirstActivatedId = ParamIdAt(kFirstActivated);
    mFirstSideChainId = ParamIdAt(kFirstSideChain);
    mFirstSideChainAmountId = ParamIdAt(kFirstSideChainAmount);

    RegisterSignalsAndSlots();
    CheckSelectorItemCounts();
    SetUpSourceButtons();
    ConnectEditors();
    SetUpDestinations();

    OnParamChanged(mParamIds[kCurrentModSrc]);
    if (IsBound(kCurrentModDest))
        OnParamChanged(mParamIds[kCurrentModDest]);
}

ModulationManager::~ModulationManager()
{
    // Only the widgets still alive and still listened to; the listener base cuts the rest.
    const auto& listened = GetListenedComponents();
    for (SmartComponent* component : std::vector<SmartComponent*>(listened.begin(), listened.end()))
        component->RemoveListener(this);
    stopTimer(kHoverTimer);
}

bool ModulationManager::IsBound(Position position) const
{
    return position < mParamIds.size() && mParamIds[position] != kNoParamId;
}

std::int64_t ModulationManager::ParamIdAt(Position position) const
{
    return IsBound(position) ? static_cast<std::int64_t>(mParamIds[position]) : -1;
}

void ModulationManager::RegisterSignalsAndSlots()
{
    RegisterSignal("FocusedSrc", e_void_int, &mFocusedSrc);
    RegisterSignal("HoveredDest", e_void_int, &mHoveredDest);
    RegisterSlot<void()>("NotifyFocusedSrc", e_void_void, [this] { OnNotifyFocusedSrc(); });
    RegisterSlot<void()>("UnselectModSrc", e_void_void, [this] { OnUnselectModSrc(); });
    RegisterSlot<void(int, float)>("SrcAmountChanged", e_void_int_float,
                                   [this](int id, float value) { OnSrcAmountChanged(id, value); });
    RegisterSlot<void(int, float)>("SrcSCAmountChanged", e_void_int_float,
                                   [this](int id, float) { OnSideChainChanged(mFirstSideChainAmountId, id); });
    RegisterSlot<void(int, float)>("SrcSCChanged", e_void_int_float,
                                   [this](int id, float) { OnSideChainChanged(mFirstSideChainId, id); });
    RegisterSlot<void(int, int)>("LockSrc", e_void_int_int, [this](int source, int lock) { OnLockSrc(source, lock); });
    if (mSignalAssignedToDst) {
        RegisterSignal("SrcAssignedToCurrentDst", e_void_int_int, &mSrcAssignedToCurrentDst);
        RegisterSignal("AtLeastOneSrcAssignedToCurrentDst", e_void_int, &mAtLeastOneSrcAssignedToCurrentDst);
    }
    RegisterSlot<void(int)>("SetCurrentSrcHovered", e_void_int, [this](int source) { OnSetCurrentSrcHovered(source); });
}

void ModulationManager::CheckSelectorItemCounts()
{
    const int sourceItems = GetParameterController(mParamIds[kCurrentModSrc]).GetItemCount();
    if (static_cast<std::uint64_t>(sourceItems) != mNbSources + 1 || sourceItems < 0)
        throw CException(mName + ": modulationmanager has " + std::to_string(mNbSources) +
                             " sources, but the param for current mod source has " + std::to_string(sourceItems) +
                             " discrete values. It should have " + std::to_string(mNbSources + 1) +
                             " values. (counting the value 0 for no src)",
                         kSource, __LINE__);
    if (!IsBound(kCurrentModDest))
        return;
    const int destinationItems = GetParameterController(mParamIds[kCurrentModDest]).GetItemCount();
    if (static_cast<std::uint64_t>(destinationItems) != mNbDestinations + 1 || destinationItems < 0)
        throw CException(mName + ": modulationmanager has " + std::to_string(mNbDestinations) +
                             " destinations, but the param for current mod dest has " +
                             std::to_string(destinationItems) + " discrete values. It should have " +
                             std::to_string(mNbDestinations + 1) + " values. (counting the value 0 for no dest)",
                         kSource, __LINE__);
}

void ModulationManager::SetUpSourceButtons()
{
    const std::uint32_t selector = mParamIds[kCurrentModSrc];
    for (SourceButton& entry : mSourceButtons) {
        ButtonControlled* button = entry.mButton;
        if (button == nullptr || button->GetParamIdFromIdx(0) != selector)
            throw CException(SourceButtonMessage(mName, static_cast<std::size_t>(entry.mSource),
                                                 button == nullptr ? std::string() : button->GetComponentName()),
                             kSource, __LINE__);
        const int items = button->GetParameterController(selector).GetItemCount();
        button->SetOnStateValue(ActionLogic::ItemValue(static_cast<int>(entry.mSource) + 1, items));
        if (mHoverOnSrc)
            button->AddListener(this);
    }
}

void ModulationManager::ConnectEditors()
{
    const auto connect = [this](SmartComponent* component, const char* slot, const std::string& message) {
        if (component == nullptr || !SignalConnector(*component, *this).CheckConnection(kSignalName, slot))
            throw CException(message, kSource, __LINE__);
    };
    const auto componentOf = [](IViewControlled* binding) -> SmartComponent* {
        return binding != nullptr && binding->GetComponent() != nullptr ? binding->GetComponent()->GetSmartComponent()
                                                                         : nullptr;
    };

    for (AmountComponent& entry : mAmountComponents) {
        connect(entry.mComponent, "SrcAmountChanged", kAmountMessage);
        entry.mComponent->AddListener(this);
    }
    if (IsBound(kFirstSideChainAmount))
        for (const SideChainAmount& entry : mSideChainAmountComponents)
            if (SmartComponent* component = componentOf(entry.mBinding))
                connect(component, "SrcSCAmountChanged", kSideChainAmountMessage);
    if (IsBound(kFirstSideChain))
        for (const SourceBinding& entry : mSideChainComponents)
            if (SmartComponent* component = componentOf(entry.mBinding))
                connect(component, "SrcSCChanged", kSideChainMessage);
    // An activation only has to tell its changes: the side-chain amount slot ignores its ids.
    if (IsBound(kFirstActivated))
        for (const SourceBinding& entry : mActivationComponents)
            if (SmartComponent* component = componentOf(entry.mBinding))
                connect(component, "SrcSCAmountChanged", kActivatedMessage);
}

void ModulationManager::SetUpDestinations()
{
    for (auto& [component, entry] : mDestinations) {
        if (entry.mComponent == nullptr)
            continue;
        if (mHoverOnSrc || entry.mListen)
            entry.mComponent->AddListener(this);
        if (IsBound(kFirstDestAssigned) && entry.mBinding != nullptr && entry.mDest != nullptr) {
            const int index = entry.mDest->GetAssignmentEntryIndex();
            if (index >= 0)
                entry.mBinding->SetParamIdAt(index, mParamIds[kFirstDestAssigned] + static_cast<std::uint32_t>(entry.mIndex),
                                             true);
        }
    }
    if (!IsBound(kCurrentModDest))
        return;
    const std::uint32_t selector = mParamIds[kCurrentModDest];
    for (auto& [component, entry] : mDestinationSelects) {
        if (entry.mComponent == nullptr)
            continue;
        if (auto* button = dynamic_cast<ButtonControlled*>(component)) {
            if (button->GetParamIdFromIdx(0) != selector)
                throw CException(DestinationSelectMessage(mName, static_cast<std::size_t>(entry.mIndex),
                                                          button->GetComponentName()),
                                 kSource, __LINE__);
            const int items = button->GetParameterController(selector).GetItemCount();
            button->SetOnStateValue(ActionLogic::ItemValue(static_cast<int>(entry.mIndex) + 1, items));
        }
        component->AddListener(this);
    }
}

void ModulationManager::OnParamChanged(std::uint32_t id)
{
    if (IsBound(kCurrentModSrc) && id == mParamIds[kCurrentModSrc]) {
        mCurrentSource = ActionLogic::SelectedIndexOfStep(GetParameterController(id).GetItemIndex());
        BindDestinationsToSource(mCurrentSource, -1);
        mFocusedSrc(static_cast<int>(mCurrentSource + 1));
    } else if (IsBound(kCurrentModDest) && id == mParamIds[kCurrentModDest]) {
        SelectDestination(ActionLogic::SelectedIndexOfStep(GetParameterController(id).GetItemIndex()));
    }
}

void ModulationManager::BindDestinationsToSource(std::int64_t source, std::int64_t destination)
{
    const bool valid = source >= 0 && static_cast<std::uint64_t>(source) < mNbSources;
    for (auto& [component, entry] : mDestinations) {
        if (entry.mComponent == nullptr || entry.mBinding == nullptr)
            continue;
        if (destination >= 0 && entry.mIndex != static_cast<std::uint64_t>(destination))
            continue;
        const int assignment = entry.mDest != nullptr ? entry.mDest->GetAssignmentEntryIndex() : -1;
        auto& entries = entry.mBinding->GetEntries();
        const auto rebind = [&](int index, std::int64_t firstId) {
            if (index == assignment || static_cast<std::size_t>(index) >= entries.size())
                return;
            const std::uint32_t id =
                valid && firstId >= 0
                    ? static_cast<std::uint32_t>(mBlocks.IdOf(
                          firstId, {static_cast<std::size_t>(entry.mIndex), static_cast<std::size_t>(source)}))
                    : kNoParamId;
            if (entries[static_cast<std::size_t>(index)].id != id)
                // An unbound entry has nothing to show: the widget is not asked to.
                entry.mBinding->SetParamIdAt(index, id, id != kNoParamId);
        };
        rebind(0, mFirstAmountId);
        if (mFirstActivatedId >= 0)
            rebind(1, mFirstActivatedId);
    }
}

float ModulationManager::ValueOf(std::int64_t id) const
{
    if (mGenerator == nullptr || id < 0)
        return 0.0F;
    const auto controller = mGenerator->CreateParameterController(static_cast<std::uint32_t>(id), nullptr, nullptr);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0F;
}

void ModulationManager::EvaluateAssignment(std::int64_t destination, float neutralAmount)
{
    if (!mSignalAssignedToDst || destination < 0 || static_cast<std::uint64_t>(destination) >= mNbDestinations)
        return;
    const bool sideChains = mFirstSideChainId >= 0 && mFirstSideChainAmountId >= 0;
    std::vector<int> assigned(static_cast<std::size_t>(mNbSources), 0);
    bool any = false;
    for (std::size_t s = 0; s < assigned.size(); ++s) {
        const ActionLogic::ModulationPair pair{static_cast<std::size_t>(destination), s};
        bool on = ValueOf(mBlocks.IdOf(mFirstAmountId, pair)) != neutralAmount;
        if (!on && sideChains)
            on = ValueOf(mBlocks.IdOf(mFirstSideChainId, pair)) > 0.5F &&
                 ValueOf(mBlocks.IdOf(mFirstSideChainAmountId, pair)) != neutralAmount;
        assigned[s] = on ? 1 : 0;
        any = any || on;
    }
    mAtLeastOneSrcAssignedToCurrentDst(any ? 1 : 0);
    for (std::size_t s = 0; s < assigned.size(); ++s)
        mSrcAssignedToCurrentDst(assigned[s], static_cast<int>(s));
}

void ModulationManager::SelectDestination(std::int64_t destination)
{
    mCurrentDestination =
        destination >= 0 && static_cast<std::uint64_t>(destination) < mNbDestinations ? destination : -1;
    if (mSignalAssignedToDst && mCurrentDestination >= 0)
        EvaluateAssignment(mCurrentDestination, NeutralAmountOf(static_cast<std::size_t>(mCurrentDestination)));
}

float ModulationManager::NeutralAmountOf(std::size_t destination) const
{
    if (destination < mDestinationTable.size() && mDestinationTable[destination] != nullptr &&
        mDestinationTable[destination]->mDest != nullptr)
        return mDestinationTable[destination]->mDest->GetNeutralAmount();
    return 0.5F;
}

void ModulationManager::timerCallback(int timerId)
{
    stopTimer(timerId);
    if (timerId == kHoverTimer) {
        const std::int64_t source = mHoveredSource >= 0 ? mHoveredSource : mCurrentSource;
        BindDestinationsToSource(source, -1);
        mFocusedSrc(static_cast<int>(source + 1));
    }
}

void ModulationManager::OnNotifyFocusedSrc()
{
    mFocusedSrc(mCurrentSource >= 0 ? static_cast<int>(mCurrentSource + 1) : 0);
}

void ModulationManager::OnUnselectModSrc()
{
    if (IsBound(kCurrentModSrc))
        SetParamNormalizedValue(mParamIds[kCurrentModSrc], true, 0.0F);
}

void ModulationManager::OnSrcAmountChanged(int id, float value)
{
    const auto pair = mBlocks.PairOf(mFirstAmountId, IdOfSignal(id));
    if (!pair.has_value())
        return;
    const float neutral = NeutralAmountOf(pair->destination);
    const bool assigned = value != neutral;
    if (mColoursUsed)
        for (const SourceButton& entry : mSourceButtons)
            if (entry.mSource == pair->source && entry.mButton != nullptr) {
                entry.mButton->SetBackgroundColour(juce::Colour(assigned ? mAssignedColour : mDefaultColour));
                entry.mButton->repaint();
            }
    if (!mSignalAssignedToDst || static_cast<std::int64_t>(pair->destination) != mCurrentDestination)
        return;
    if (!IsBound(kFirstSideChain) || !IsBound(kFirstSideChainAmount))
        mSrcAssignedToCurrentDst(assigned ? 1 : 0, static_cast<int>(pair->source));
    else
        EvaluateAssignment(mCurrentDestination, neutral);
}

void ModulationManager::OnSideChainChanged(std::int64_t firstId, int id)
{
    const auto pair = mBlocks.PairOf(firstId, IdOfSignal(id));
    if (!pair.has_value())
        return;
    if (mSignalAssignedToDst && static_cast<std::int64_t>(pair->destination) == mCurrentDestination)
        EvaluateAssignment(mCurrentDestination, NeutralAmountOf(pair->destination));
}

void ModulationManager::OnLockSrc(int source, int lock)
{
    if (source < 0 || static_cast<std::size_t>(source) >= mLockFlags.size())
        return;
    const std::uint8_t flag = lock > 0 ? 1 : 0;
    const bool changed = mLockFlags[static_cast<std::size_t>(source)] != flag;
    mLockFlags[static_cast<std::size_t>(source)] = flag;
    mRestricted = true;
    if (changed && source == mCurrentSource)
        BindDestinationsToSource(source, -1);
}

void ModulationManager::OnSetCurrentSrcHovered(int source)
{
    mHoveredSource = source;
    startTimer(kHoverTimer, kHoverPeriodMs);
}

} // namespace Quorvel::JuceQuorvelLib
