#include "jucequorvellib/src/Preset/TutorialVocabulary.h"

namespace Quorvel::JuceQuorvelLib {

const std::array<std::string, kTutoTextStyleCount> TutoTextStyleList = {
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image", "maintitle", "above-header",
};

namespace {

template <typename Map, typename Make>
Map BuildStyleMap(Make make)
{
    Map map;
    for (size_t i = 0; i < kTutoTextStyleCount; ++i)
        map.insert(make(static_cast<TutoTextStyle>(i)));
    return map;
}

} // namespace

// Built from literals, not from TutoTextStyleList: tables of other files are not guaranteed to
// exist yet during static initialisation.
const std::unordered_map<TutoTextStyle, std::string> TutoTextStyleNames = {
    {eTutoTitle, "title"},     {eTutoHeader, "header"},   {eTutoBody, "body"},      {eTutoHeader2, "header2"},
    {eTutoBody2, "body2"},     {eTutoHeader3, "header3"}, {eTutoBody3, "body3"},    {eTutoTips, "tips"},
    {eTutoImage, "image"},     {eTutoMainTitle, "maintitle"}, {eTutoAboveHeader, "above-header"},
};

const std::unordered_map<std::string, TutoTextStyle> TutoTextStyleByName = {
    {"title", eTutoTitle},     {"header", eTutoHeader},   {"body", eTutoBody},      {"header2", eTutoHeader2},
    {"body2", eTutoBody2},     {"header3", eTutoHeader3}, {"body3", eTutoBody3},    {"tips", eTutoTips},
    {"image", eTutoImage},     {"maintitle", eTutoMainTitle}, {"above-header", eTutoAboveHeader},
};

const std::unordered_map<TutoTextStyle, int> TutoTextStyleOrder =
    BuildStyleMap<std::unordered_map<TutoTextStyle, int>>([](TutoTextStyle s) {
        return std::pair<const TutoTextStyle, int>(s, static_cast<int>(s));
    });

const std::unordered_map<int, std::string> TutoSwitchStateNames = {{1, "SwitchOn"}, {2, "SwitchOff"}};
const std::unordered_map<std::string, int> TutoSwitchStateByName = {{"SwitchOn", 1}, {"SwitchOff", 2}};

std::string GetTutoSwitchStateName(int state)
{
    const auto it = TutoSwitchStateNames.find(state);
    return it != TutoSwitchStateNames.end() ? it->second : std::string();
}

const std::unordered_map<std::string, int> TutoConditionKindByName = {{"next", 0}, {"", 1}};

} // namespace Quorvel::JuceQuorvelLib
