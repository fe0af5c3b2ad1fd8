// The description language belongs to the core: its headers compile in this program, which has
// no JUCE include path.
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuilderTexts.h"
#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"
#include "jucequorvellib/src/DeclarativeUI/core/ConstantsNode.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/PredefinedStyles.h"
#include "jucequorvellib/src/DeclarativeUI/core/TemplateCall.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <gtest/gtest.h>

TEST(LanguageHeaders, CompileWithoutJuce)
{
#if __has_include(<juce_core/juce_core.h>)
    FAIL() << "the GUI kit's headers are visible to the core's tests";
#endif
    EXPECT_EQ(Quorvel::JuceQuorvelLib::DeclarativeUI::BuilderTexts::kRootComponentName, "View Component");
}
