#include "jucequorvellib/src/LookAndFeel/ALookAndFeel.h"

#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/LookAndFeel/CustomisableColours.h"
#include "jucequorvellib/src/Utils/AColour.h"

namespace Quorvel::JuceQuorvelLib {

ALookAndFeel::ALookAndFeel() : BaseLookAndFeel("") {}

ALookAndFeel::~ALookAndFeel()
{
    AColour::DeleteInstance();
    AFont::DeleteInstance();
}

bool ALookAndFeel::InitFromXML(const XmlNode* node, const BasicShared& shared)
{
    BaseLookAndFeel::InitFromXML(node, shared, [](const std::string& name, juce::Colour colour) {
        AColour::Instance()->SetColour(name, colour.getARGB());
    });
    for (const auto& [name, ids] : CustomisableColours()) {
        const juce::Colour colour(AColour::Instance()->GetColour(name));
        for (const int id : ids)
            setColour(id, colour);
    }
    return true;
}

void ALookAndFeel::SetGlobalScale(float scale)
{
    mGlobalScale = scale;
    UpdatePopupMenuFont(scale);
}

} // namespace Quorvel::JuceQuorvelLib
