// The core is built and tested without JUCE: this program has no JUCE include path, and every
// core header compiles here.
#include "jucequorvellib/src/DeclarativeUI/core/IControlledComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterControllerGenerator.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlledWithParamList.h"
#include "jucequorvellib/src/DeclarativeUI/core/MidiAssignable.h"
#include "jucequorvellib/src/DeclarativeUI/core/SignalAdapter.h"
#include "jucequorvellib/src/DeclarativeUI/core/SignalConnector.h"
#include "jucequorvellib/src/DeclarativeUI/core/SignalType.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <gtest/gtest.h>

#if __has_include(<juce_core/juce_core.h>)
constexpr bool kJuceVisible = true;
#else
constexpr bool kJuceVisible = false;
#endif

TEST(CoreHeaders, CompileWithoutJuce)
{
    EXPECT_FALSE(kJuceVisible);
    EXPECT_EQ(Quorvel::SignalTypeName(Quorvel::e_void_string_double), "e_void_string_double");
}
