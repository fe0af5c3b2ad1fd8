#pragma once

#include "basictools/CSingleton.h"
#include "jucequorvellib/src/Utils/CaseChecker.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <unordered_map>

namespace Quorvel::JuceQuorvelLib {

// The editor's font registry: a name is an installed family or the file name of a font shipped
// in the resources' "fonts/" folder. Every answer is kept under the name asked for, so later
// requests are lookups; a shipped file's family is remembered as an alias of that name.
class AFont : public CSingleton<AFont>, public CaseChecker
{
public:
    AFont();
    ~AFont() override;

    // Throws the CException of LoadFont for a name that is neither installed nor shipped;
    // nothing is registered then, so the next request tries again.
    juce::Font GetFont(const std::string& name);
    // The typeface of "fonts/" + fileName; throws "Font <name> not existing on folder fonts/" or
    // "Failed to open file <path>".
    juce::Typeface::Ptr LoadFont(const std::string& fileName);

    // Typeface name → the first requested name that produced it.
    const std::unordered_map<std::string, std::string>& GetAliases() const { return mAliases; }
    // The stored alias of a typeface name, or the name itself.
    std::string FindAlias(const std::string& typefaceName) const;
    const juce::StringArray& GetTypefaceNames() const { return mTypefaceNames; }

    // Deletes the registry with its cache; the next use makes a new, empty one.
    static void DeleteInstance() { Destroy(); }
    static bool HasInstance() { return Exists(); }

private:
    std::map<std::string, juce::Font> mFonts;
    juce::StringArray mTypefaceNames;
    std::unordered_map<std::string, std::string> mAliases;
};

} // namespace Quorvel::JuceQuorvelLib
