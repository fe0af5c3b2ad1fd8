#include "jucequorvellib/src/DeclarativeUI/SmartComponentSignals.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/core/SmartComponentRules.h"

#include <cctype>

namespace Quorvel::JuceQuorvelLib {

namespace {

using namespace Quorvel::Signature;
namespace Rules = DeclarativeUI::SmartRules;

juce::Colour ColourFromText(const std::string& text)
{
    return juce::Colour(Rules::ColourFromText(text));
}

// A mouse event with every position, time and component zero or null, from the main mouse source.
juce::MouseEvent SyntheticMouseEvent()
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            nullptr, nullptr, juce::Time(), {}, juce::Time(), 0, false);
}

std::size_t IndexOf(SmartComponent::BuiltInSignal which)
{
    return static_cast<std::size_t>(which);
}

} // namespace

// ---- Built-in signals -------------------------------------------------------------------------

bool SmartComponent::HasBuiltInSignal(BuiltInSignal which) const
{
    const std::size_t i = IndexOf(which);
    return mSignals != nullptr && (mSignals->voids[i] || mSignals->ints[i] || mSignals->strings[i]);
}

void SmartComponent::EmitVoid(BuiltInSignal which)
{
    if (mSignals == nullptr)
        return;
    if (auto* signal = mSignals->voids[IndexOf(which)].get())
        RunGuarded(kBuiltInSignalTable[IndexOf(which)].name, [signal] { (*signal)(); });
}

void SmartComponent::EmitInt(BuiltInSignal which, int value)
{
    if (mSignals == nullptr)
        return;
    if (auto* signal = mSignals->ints[IndexOf(which)].get())
        RunGuarded(kBuiltInSignalTable[IndexOf(which)].name, [signal, value] { (*signal)(value); });
}

void SmartComponent::EmitString(BuiltInSignal which, const std::string& value)
{
    if (mSignals == nullptr)
        return;
    if (auto* signal = mSignals->strings[IndexOf(which)].get())
        RunGuarded(kBuiltInSignalTable[IndexOf(which)].name, [signal, &value] { (*signal)(value); });
}

bool SmartComponent::RegisterSignalImpl(std::string_view name)
{
    for (const BuiltInSignalInfo& info : kBuiltInSignalTable)
    {
        if (name != info.name)
            continue;
        const std::size_t i = IndexOf(info.which);
        switch (info.kind)
        {
            case e_void_void:
                mSignals->voids[i] = std::make_unique<BuiltInSignals::Void>();
                RegisterSignal(info.name, info.kind, mSignals->voids[i].get());
                break;
            case e_void_int:
                mSignals->ints[i] = std::make_unique<BuiltInSignals::Int>();
                RegisterSignal(info.name, info.kind, mSignals->ints[i].get());
                break;
            default:
                mSignals->strings[i] = std::make_unique<BuiltInSignals::String>();
                RegisterSignal(info.name, info.kind, mSignals->strings[i].get());
                break;
        }
        return true;
    }
    if (mRegistrationListener != nullptr)
        return mRegistrationListener->onSmartComponentSignalRegistered(*this, name);
    return false;
}

// ---- Built-in slots ---------------------------------------------------------------------------

bool SmartComponent::RegisterBuiltInSlot(std::string_view name)
{
    // Each slot body runs guarded: what a slot throws is logged, never unwound into JUCE.
    const auto voidSlot = [this, name](const char* slotName, auto body) {
        if (name != slotName)
            return false;
        RegisterSlot<Void>(slotName, e_void_void, [this, slotName, body] { RunGuarded(slotName, [&] { body(); }); });
        return true;
    };
    const auto intSlot = [this, name](const char* slotName, auto body) {
        if (name != slotName)
            return false;
        RegisterSlot<Int>(slotName, e_void_int,
                          [this, slotName, body](int v) { RunGuarded(slotName, [&] { body(v); }); });
        return true;
    };
    const auto stringSlot = [this, name](const char* slotName, auto body) {
        if (name != slotName)
            return false;
        RegisterSlot<String>(slotName, e_void_string, [this, slotName, body](const std::string& v) {
            RunGuarded(slotName, [&] { body(v); });
        });
        return true;
    };
    const auto repaintAll = [this] { RepaintPaintingBounds(); };
    const auto setImage = [this](const char* key, const std::string& path) {
        if (path.empty())
            mImages.erase(key);
        else
            SetImageAttribute(key, path, true);
    };

    return stringSlot("SetImage", [this](const std::string& p) { LoadImageAttribute("image", p); }) ||
           stringSlot("SetBackgroundImage",
                      [setImage, repaintAll](const std::string& p) {
                          setImage("bg-image", p);
                          repaintAll();
                      }) ||
           stringSlot("SetBackgroundImageHover",
                      [setImage, repaintAll](const std::string& p) {
                          setImage("bg-image-hover", p);
                          repaintAll();
                      }) ||
           stringSlot("SetBackgroundAndHoverImages",
                      [this](const std::string& p) {
                          if (p.empty())
                          {
                              mImages.erase("bg-image");
                              mImages.erase("bg-image-hover");
                          }
                          else if (SetImageAttribute("bg-image", p, true))
                              SetImageAttribute("bg-image-hover", p, true);
                      }) ||
           voidSlot("UpdateOnColorChanged", [this] { UpdateOnColorChanged(); }) ||
           stringSlot("SetText", [this](const std::string& t) { SetText(t); }) ||
           stringSlot("SetTextUpperCase",
                      [this](const std::string& t) {
                          std::string upper = t;
                          for (char& c : upper)
                              c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                          SetText(upper);
                      }) ||
           stringSlot("SetTextColor",
                      [this, repaintAll](const std::string& t) {
                          SetTextColour(ColourFromText(t));
                          repaintAll();
                      }) ||
           stringSlot("SetTextDisableColor",
                      [this, repaintAll](const std::string& t) {
                          mDisabledDrawable.SetTextColour(ColourFromText(t));
                          repaintAll();
                      }) ||
           stringSlot("SetBackgroundColor",
                      [this, repaintAll](const std::string& t) {
                          GetBackground().SetColour(ColourFromText(t));
                          repaintAll();
                      }) ||
           stringSlot("SetBorderColor",
                      [this, repaintAll](const std::string& t) {
                          GetBorder().SetColour(ColourFromText(t));
                          repaintAll();
                      }) ||
           intSlot("DisplayBorder",
                   [this, repaintAll](int v) {
                       SetBorderEnabled(v > 0);
                       repaintAll();
                   }) ||
           stringSlot("SetForegroundColor",
                      [this, repaintAll](const std::string& t) {
                          GetForeground().SetColour(ColourFromText(t));
                          repaintAll();
                      }) ||
           stringSlot("OpenComponent", [this](const std::string&) { OpenComponent(); }) ||
           stringSlot("CloseComponent", [this](const std::string&) { CloseComponent(); }) ||
           voidSlot("OpenComponentVoid", [this] { OpenComponent(); }) ||
           voidSlot("CloseComponentVoid", [this] { CloseComponent(); }) ||
           voidSlot("OpenOrCloseVoid", [this] { CloseOrOpen(isVisible() ? 1 : 0); }) ||
           intSlot("OpenOrClose", [this](int v) { OpenOrClose(v); }) ||
           intSlot("CloseOrOpen", [this](int v) { CloseOrOpen(v); }) ||
           intSlot("SetHeight", [this](int v) { SetHeight(v); }) ||
           intSlot("SetWidth", [this](int v) { SetWidth(v); }) ||
           voidSlot("SimulateMouseClick",
                    [this] {
                        const juce::MouseEvent event = SyntheticMouseEvent();
                        mouseDown(event);
                        mouseUp(event);
                    }) ||
           voidSlot("SimulateMouseDown", [this] { mouseDown(SyntheticMouseEvent()); }) ||
           voidSlot("SimulateMouseUp", [this] { mouseUp(SyntheticMouseEvent()); }) ||
           intSlot("SimulateMouseHover",
                   [this](int v) {
                       if (v > 0)
                           mouseEnter(SyntheticMouseEvent());
                       else
                           mouseExit(SyntheticMouseEvent());
                       mForcedHover = v > 0;
                       if (IsRepaintingOnMouseActivity())
                           RepaintPaintingBounds();
                   }) ||
           intSlot("SetEnabled", [this](int v) { setEnabled(v > 0); }) ||
           intSlot("SetDisabled", [this](int v) { setEnabled(v <= 0); }) ||
           voidSlot("SetEnabledVoid", [this] { setEnabled(true); }) ||
           voidSlot("SetDisabledVoid", [this] { setEnabled(false); }) ||
           intSlot("SetAlpha", [this](int v) { SetAlpha(static_cast<float>(v) * 0.003921569f, false); }) ||
           intSlot("SetInterceptMouseClick", [this](int v) { setInterceptsMouseClicks(v > 0, v > 0); }) ||
           intSlot("SetInterceptMouseClickAllowClickOnChildren",
                   [this](int v) { setInterceptsMouseClicks(v > 0, true); }) ||
           intSlot("SetNotInterceptMouseClickAllowClickOnChildren",
                   [this](int v) { setInterceptsMouseClicks(v == 0, true); }) ||
           intSlot("SetUnderlined", [this, repaintAll](int v) {
               GetTextPart().SetUnderline(v > 0);
               repaintAll();
           });
}

bool SmartComponent::RegisterSlotImpl(std::string_view name)
{
    if (RegisterBuiltInSlot(name))
        return true;
    if (mFXStack != nullptr)
    {
        const std::size_t count = mFXStack->GetEffects().size();
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::string slotName = "ActivateComponentFX_" + std::to_string(i + 1);
            if (name != slotName)
                continue;
            RegisterSlot<Int>(slotName, e_void_int, [this, i](int v) {
                RunGuarded("ActivateComponentFX", [&] {
                    if (mFXStack != nullptr && i < mFXStack->GetEffects().size())
                    {
                        IComponentFX& effect = *mFXStack->GetEffects()[i];
                        const bool on = v > 0;
                        if (on && !effect.IsEnabled())
                            effect.DropCache();
                        effect.SetEnabled(on);
                    }
                    RepaintPaintingBounds();
                });
            });
            return true;
        }
    }
    if (name == "TooltipDisplayOnlyParamName")
    {
        RegisterSlot<Int>("TooltipDisplayOnlyParamName", e_void_int,
                          [this](int v) { mTooltipDisplayOnlyParamName = v > 0; });
        return true;
    }
    if (mRegistrationListener != nullptr && mRegistrationListener->onSmartComponentSlotRegistered(*this, name))
        return true;
    return RegisterSetAttributeSlot(name);
}

// ---- Attribute setter slots -------------------------------------------------------------------

bool SmartComponent::RegisterSetAttributeSlot(std::string_view name)
{
    const std::string componentName = getName().toStdString();
    // The generic setters look the attribute up at every call.
    const auto generic = [this, componentName](const std::string& slotName, const std::string& attribute,
                                               const AttributeValue& value) {
        const AttributesMap::Entry* entry = GetAttributesMap().Find(attribute);
        if (entry == nullptr || (entry->flags & AttributesMap::kReadOnly) != 0)
        {
            CLog::Instance()->Log("gui", CLog::kError, "Slot ", slotName, ": attribute '", attribute,
                                  entry == nullptr ? "' not found in component " : "' is read only in component ",
                                  componentName);
            return;
        }
        entry->setter(*this, value);
    };
    if (name == "SetAttributeInt")
    {
        RegisterSlot<StringInt>(name, e_void_string_int, [this, generic](const std::string& a, int v) {
            RunGuarded("SetAttributeInt", [&] { generic("SetAttributeInt", a, AttributeValue(std::int64_t{v})); });
        });
        return true;
    }
    if (name == "SetAttributeDouble")
    {
        RegisterSlot<StringDouble>(name, e_void_string_double, [this, generic](const std::string& a, double v) {
            RunGuarded("SetAttributeDouble", [&] { generic("SetAttributeDouble", a, AttributeValue(v)); });
        });
        return true;
    }
    if (name == "SetAttributeStr")
    {
        RegisterSlot<StringString>(name, e_void_string_string,
                                   [this, generic](const std::string& a, const std::string& v) {
                                       RunGuarded("SetAttributeStr", [&] {
                                           generic("SetAttributeStr", a, AttributeValue::Reference(v));
                                       });
                                   });
        return true;
    }
    if (name == "SetAttributeColor")
    {
        RegisterSlot<StringString>(name, e_void_string_string,
                                   [this, generic](const std::string& a, const std::string& v) {
                                       RunGuarded("SetAttributeColor", [&] {
                                           generic("SetAttributeColor", a, AttributeValue(ColourFromText(v)));
                                       });
                                   });
        return true;
    }

    const std::optional<std::string> attribute = Rules::SetterSlotAttribute(name);
    if (!attribute)
        return false;
    const AttributesMap::Entry* entry = GetAttributesMap().Find(*attribute);
    if (entry == nullptr)
    {
        CLog::Instance()->Log("gui", CLog::kWarning, "Slot ", name, ": attribute '", *attribute,
                              "' not found in component '", componentName, "'");
        return false;
    }
    if ((entry->flags & AttributesMap::kReadOnly) != 0)
    {
        CLog::Instance()->Log("gui", CLog::kError, "Slot ", name, ": attribute '", *attribute,
                              "' is read only in component '", componentName, "'");
        return false;
    }
    const std::string slotName(name);
    switch (entry->type)
    {
        case AttributeKind::Bool:
        case AttributeKind::Int:
        case AttributeKind::UInt:
            RegisterSlot<Int>(slotName, e_void_int, [this, entry, slotName](int v) {
                RunGuarded(slotName.c_str(), [&] { entry->setter(*this, AttributeValue(std::int64_t{v})); });
            });
            break;
        case AttributeKind::Float:
            RegisterSlot<Double>(slotName, e_void_double, [this, entry, slotName](double v) {
                RunGuarded(slotName.c_str(), [&] { entry->setter(*this, AttributeValue(v)); });
            });
            break;
        case AttributeKind::String:
            RegisterSlot<String>(slotName, e_void_string, [this, entry, slotName](const std::string& v) {
                RunGuarded(slotName.c_str(), [&] { entry->setter(*this, AttributeValue::Reference(v)); });
            });
            break;
        case AttributeKind::Colour:
            RegisterSlot<String>(slotName, e_void_string, [this, entry, slotName](const std::string& v) {
                RunGuarded(slotName.c_str(), [&] { entry->setter(*this, AttributeValue(ColourFromText(v))); });
            });
            break;
    }
    return true;
}

} // namespace Quorvel::JuceQuorvelLib
