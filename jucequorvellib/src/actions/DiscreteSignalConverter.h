#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Turns an index into a typed value from a list declared in the description (texts, colours,
// numbers, pairs, gradients) and emits it as the output signal of its type. The index comes
// through the slot "Convert"; "ConvertVoid" converts every index in turn. An output signal
// exists only once a connection or a lookup asked for it.
class DiscreteSignalConverter : public Signals, public Slots, public ISmartComponentListener
{
public:
    using Type = ActionLogic::ConverterType;
    using Entry = ActionLogic::ConverterEntry;

    // Reads a `discrete_signal_converter` node; throws CException on a malformed one.
    static std::unique_ptr<DiscreteSignalConverter> Create(const void* node, const std::string& title,
                                                           DeclarativeUI::BuildContext& context);
    // The type and the `child` entries of a converter node; `tag` names the converter kind in
    // messages ("discrete_signal_converter" or "discrete_param_converter").
    static void GetTypeAndChildrenInfo(rapidxml::xml_node<char>* node, const std::string& title,
                                       DeclarativeUI::BuildContext& context, const std::string& tag, Type& type,
                                       std::vector<Entry>& entries);
    static std::string GetSignalName(Type type, const std::string& tag = "discrete_signal_converter");

    DiscreteSignalConverter(const std::string& title, Type type, std::vector<Entry> entries);
    ~DiscreteSignalConverter() override;

    // Feeds the converter from a signal of `source`: "ConvertVoid" for a signal without
    // argument, "Convert" otherwise. False when the connection was refused.
    virtual bool ConnectSource(Signals& source, const std::string& signalName);
    // Connects the output signal of the converter's type to a slot of `destination`.
    virtual bool ConnectDestination(Slots& destination, const std::string& slotText);

    void Convert(int index);

    Type GetType() const { return mType; }
    const std::vector<Entry>& GetEntries() const { return mList; }
    bool IsEnabled() const { return mEnabled; }
    const std::string& GetName() const { return mName; }

protected:
    bool RegisterSignalImpl(std::string_view name) override;

    std::string mName;
    Type mType;
    std::vector<Entry> mList;
    bool mEnabled = true;

private:
    void EmitEntry(const Entry& entry);
    template <class Sig, class... Args>
    void Emit(Type type, Args&&... args);

    struct Outputs;
    std::unique_ptr<Outputs> mOutputs;
};

} // namespace Quorvel::JuceQuorvelLib
