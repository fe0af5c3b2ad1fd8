#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Quorvel::tools {

// The hand-kept half of a parameter description: what the engine cannot say about its
// parameters (display names, units, sections, display mappings, item texts, host order and
// behaviour). One entry names one engine parameter exactly, or every engine parameter that
// matches a pattern ("*" for any run of characters), taken in engine order. Exact names are
// taken first, then the omissions, the internal patterns and the host patterns, each leaving
// what an earlier one took.
struct OverlayEntry
{
    std::string mName;    // exact engine name, or a pattern when mIsPattern
    bool mIsPattern = false;
    bool mInEngine = true; // false: a plug-in parameter the engine does not have (not transmitted)
    // The engine parameter this one is sent to when its name differs (an engine parameter that
    // serves two plug-in parameters); empty: the engine parameter of the same name.
    std::string mEngineName;

    const std::string& EngineName() const { return mEngineName.empty() ? mName : mEngineName; }

    std::string mDisplayName;
    std::string mShortDisplayName;
    std::string mGroup;
    std::string mParentGroup;
    std::string mUnit;
    std::string mDescription;

    // Display mapping of a continuous parameter ("linear", "Exp(-3)", ...), over [mMin, mMax].
    std::string mMapping;
    std::optional<double> mMin;
    std::optional<double> mMax;
    std::optional<int> mPrecision;
    // Texts of a discrete parameter, one per engine value.
    std::vector<std::string> mItems;
    // Default as a plain (mapped) value; otherwise the engine's initial value is used.
    std::optional<double> mDefault;

    bool mAutomatable = true;  // host parameters only
    std::optional<bool> mMidiAssignable;
    bool mSaved = true;        // in the plug-in state and in presets
    bool mIgnoreOnLoad = false;
    bool mNotSetModified = false;
    bool mSavedInPrefFile = false;
    bool mEngineListener = false;
};

struct OverlayOmission
{
    std::string mPattern;
    std::string mReason;
};

struct ParamOverlay
{
    std::string mDescriptionVersion = "1.0.0";
    // The product version the description was generated for ("instrument_version_generated"):
    // the controller compares it with its own when it builds the editor. Empty: not written.
    std::string mInstrumentVersion;
    std::string mProcessorInstance;
    std::string mLibraryName;
    std::string mLibraryPath;
    std::vector<OverlayEntry> mHost;
    std::vector<OverlayEntry> mInternal;
    // Engine parameters the description deliberately leaves out (the loader adds its own
    // parameter of that name, or nothing in the plug-in uses them).
    std::vector<OverlayOmission> mOmitted;
};

// Reads an overlay from JSON text / a file. Throws CException naming the entry and the key at
// fault: unknown keys are refused so that a misspelt key cannot silently drop a setting.
ParamOverlay ParseParamOverlay(const std::string& jsonText);
ParamOverlay LoadParamOverlay(const std::string& path);

// "*" matches any run of characters (also none); every other character matches itself.
bool MatchesPattern(const std::string& pattern, const std::string& name);

} // namespace Quorvel::tools
