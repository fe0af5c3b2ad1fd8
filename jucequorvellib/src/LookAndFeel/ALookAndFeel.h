#pragma once

#include "basictools/CSingleton.h"
#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"

namespace Quorvel::JuceQuorvelLib {

// The process-wide look and feel of the editor. Its customisation changes the named-colour table
// itself, so every widget drawing with named colours follows; deleting it also deletes the
// named colours and the font registry, which come back with their defaults on next use.
class ALookAndFeel : public BaseLookAndFeel, public CSingleton<ALookAndFeel>
{
public:
    ALookAndFeel();
    ~ALookAndFeel() override;

    using BaseLookAndFeel::InitFromXML;
    bool InitFromXML(const XmlNode* node, const BasicShared& shared) override;

    // The GUI scale of the editor's current size: the default text font follows it.
    void SetGlobalScale(float scale);
    float GetGlobalScale() const { return mGlobalScale; }

    static void DeleteInstance() { Destroy(); }
    static bool HasInstance() { return Exists(); }

private:
    float mGlobalScale = 1.0f;
};

} // namespace Quorvel::JuceQuorvelLib
