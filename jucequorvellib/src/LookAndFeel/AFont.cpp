#include "jucequorvellib/src/LookAndFeel/AFont.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

AFont::AFont()
{
    mAliases.max_load_factor(1.0f);
    mTypefaceNames = juce::Font::findAllTypefaceNames();
    mTypefaceNames.add("<Sans-Serif>");
    mTypefaceNames.add("<Serif>");
    mTypefaceNames.add("<Monospaced>");
}

AFont::~AFont() = default;

std::string AFont::FindAlias(const std::string& typefaceName) const
{
    const auto found = mAliases.find(typefaceName);
    return found == mAliases.end() ? typefaceName : found->second;
}

juce::Typeface::Ptr AFont::LoadFont(const std::string& fileName)
{
    std::string path;
    if (!Resources::Instance()->FindFile("fonts/" + fileName, path, true))
        throw CException("Font " + fileName + " not existing on folder fonts/", "LoadFont", __LINE__);
    CheckPathOnce(path);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CException("Failed to open file " + path, "LoadFont", __LINE__);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
}

juce::Font AFont::GetFont(const std::string& name)
{
    if (const auto found = mFonts.find(name); found != mFonts.end())
        return found->second;

    juce::Font font;
    const juce::String wanted = juce::String::fromUTF8(name.c_str());
    if (mTypefaceNames.contains(wanted, false)) {
        font.setTypefaceName(wanted);
    } else {
        CLog::Instance()->Log("gui", CLog::kInfo, "Font ", name, " not available on the system");
        const juce::Typeface::Ptr typeface = LoadFont(name);
        if (typeface == nullptr) {
            CLog::Instance()->Log("gui", CLog::kError, "Font ", name, " could not be loaded.");
            return juce::Font();
        }
        font = juce::Font(typeface);
    }
    const std::string typefaceName = font.getTypefaceName().toStdString();
    mAliases.try_emplace(typefaceName, name);
    mFonts[name] = font;
    return font;
}

} // namespace Quorvel::JuceQuorvelLib
