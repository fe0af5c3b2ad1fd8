#pragma once

// What the action tests share: a build context whose components and actions are plain slot
// registries that record their calls, a parameter-controller generator over fake parameters,
// and a capture of the log's error lines.
#include "basictools/CException.h"
#include "basictools/LogTestSupport.h"
#include "basictools/xml/XmlDocument.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/ActionLookup.h"
#include "support/ExceptionText.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {

// A receiver with one slot of every signature a dispatcher sends, each recording its call as
// "<slot>(<arguments>)".
class Receiver : public Slots, public Signals
{
public:
    explicit Receiver(std::vector<std::string>& journal, std::string name) : mJournal(journal), mName(std::move(name))
    {
        RegisterSlot<void()>("Void", e_void_void, [this] { Record("Void()"); });
        RegisterSlot<void(int)>("Int", e_void_int, [this](int v) { Record("Int(" + std::to_string(v) + ")"); });
        RegisterSlot<void(int, int)>("IntInt", e_void_int_int, [this](int a, int b) {
            Record("IntInt(" + std::to_string(a) + "," + std::to_string(b) + ")");
        });
        RegisterSlot<void(const std::string&)>("String", e_void_string,
                                               [this](const std::string& s) { Record("String(" + s + ")"); });
        RegisterSlot<void(const std::string&, int)>("StringInt", e_void_string_int, [this](const std::string& s, int v) {
            Record("StringInt(" + s + "," + std::to_string(v) + ")");
        });
        RegisterSlot<void(double)>("Double", e_void_double, [this](double v) { Record("Double(" + Short(v) + ")"); });
        RegisterSlot<void(double, double)>("DoubleDouble", e_void_double_double, [this](double a, double b) {
            Record("DoubleDouble(" + Short(a) + "," + Short(b) + ")");
        });
        RegisterSlot<void(double, int)>("DoubleInt", e_void_double_int, [this](double a, int b) {
            Record("DoubleInt(" + Short(a) + "," + std::to_string(b) + ")");
        });
        RegisterSignal("Changed", e_void_int, &changed);
        RegisterSignal("Changed2", e_void_int_int, &changedPair);
    }

    static std::string Short(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    boost::signals2::signal<void(int)> changed;
    boost::signals2::signal<void(int, int)> changedPair;

private:
    void Record(const std::string& call) { mJournal.push_back(mName + "." + call); }

    std::vector<std::string>& mJournal;
    std::string mName;
};

// Built components are receivers named A, B, C, D; "Listener" is an action with slots,
// "Mute" an action without.
class ActionTestContext : public DeclarativeUI::BuildContext, public IActionLookup
{
public:
    ActionTestContext()
    {
        mReferenceSyntax = true;
        mSyntaxVersion = 2;
        for (const char* name : {"A", "B", "C", "D"})
            components[name] = std::make_unique<Receiver>(journal, name);
        listener = std::make_unique<Receiver>(journal, "Listener");
        mStringConstants["TARGET"] = "B";
        mDoubleConstants["N"] = 3.0;
    }

    Signals* FindSignals(const std::string& name) override
    {
        const auto found = components.find(name);
        if (found == components.end())
            throw CException("no component " + name, "test", 0);
        return found->second.get();
    }
    Slots* FindSlots(const std::string& name) override { return components.at(name).get(); }
    Slots* FindComponentSlots(const std::string& name) override
    {
        const auto found = components.find(name);
        return found == components.end() ? nullptr : found->second.get();
    }
    bool FindActionSlots(const std::string& name, Slots*& slots) override
    {
        if (name == "Listener") {
            slots = listener.get();
            return true;
        }
        slots = nullptr;
        return name == "Mute";
    }

    std::vector<std::string> journal;
    std::map<std::string, std::unique_ptr<Receiver>> components;
    std::unique_ptr<Receiver> listener;
};

// The log's lines of some categories while it lives, without their time, thread and place.
class LogCapture
{
public:
    LogCapture()
    {
        const std::string config = LogTestSupport::WriteTextFile(
            mFolder / "log.conf", "OutputFile " + (mFolder / "out.txt") +
                                      "\nExtendedFilename 0\nLogOutputColors 0\ngui debug\nparameters debug\n"
                                      "description debug\ninternal debug\n");
        testing::internal::CaptureStdout();
        CLog::AttachClient([config] { return config; });
        testing::internal::GetCapturedStdout();
        CLog::Instance()->SetOutput(&mSink);
    }
    ~LogCapture()
    {
        CLog::Instance()->SetOutput(nullptr);
        testing::internal::CaptureStdout();
        CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "<category> <level>: <text>" of every line; located texts keep their "[function] " part.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (std::string text : mSink.Lines()) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (int i = 0; i < 4; ++i) {
                const std::size_t bar = text.find(" | ", start);
                if (bar == std::string::npos)
                    break;
                fields.push_back(Trim(text.substr(start, bar - start)));
                start = bar + 3;
            }
            if (fields.size() == 4)
                lines.push_back(fields[2] + " " + fields[3] + ": " + text.substr(start));
        }
        return lines;
    }

    // The lines of one category and level that contain `part`.
    std::size_t Count(const std::string& prefix, const std::string& part) const
    {
        std::size_t count = 0;
        for (const auto& line : Lines())
            if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos)
                ++count;
        return count;
    }

private:
    static std::string Trim(std::string text)
    {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first);
    }

    LogTestSupport::TempFolder mFolder;
    LogTestSupport::CollectingOutput mSink;
};

inline std::unique_ptr<XmlDocument> ParseFixture(const std::string& xml)
{
    return XmlDocument::FromString(xml, false);
}

using Quorvel::test::ThrownMessage;

} // namespace Quorvel::JuceQuorvelLib::test
