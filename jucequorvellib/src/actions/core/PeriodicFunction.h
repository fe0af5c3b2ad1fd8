#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The functions a function generator plays, numbered as the descriptions know them.
enum class FunctionType : int
{
    Square = 0,
    Linear = 1,
    Exponential = 2,
    Sine = 3,
    Cosine = 4,
    PureSine = 5,
    PureCosine = 6,
    Random = 7,
};

// "square", "linear", "exponential", "sine", "cosine", "pure-sine", "pure-cosine", "random".
std::optional<FunctionType> ParseFunctionType(std::string_view name);

struct FunctionSettings
{
    int incrementTime = 0; // tick period, ms
    int functionTime = 0;  // period, ms
    int maxTime = 10000;   // longest period when a second parameter sets it
    bool reverse = false;
    float minimum = 0.0F;
    float maximum = 1.0F;
    FunctionType type = FunctionType::Linear;
};

// A periodic function stepped once per tick, in single precision: steps 0..n are played once,
// then the wrap value takes step 0's place in every later period.
class PeriodicFunction
{
public:
    // A tick shorter than 1 ms would make the timer spin and the step count divide by zero; a
    // tick of half the period or more leaves fewer than two steps.
    static bool IsValidIncrement(int incrementTime, int functionTime);

    explicit PeriodicFunction(const FunctionSettings& settings);

    // The next value. `periodControl`, the normalized value of a second parameter when there
    // is one, sets the period first (0: the longest, 1: one tick). `random` gives r in [0, 1).
    float Tick(std::optional<float> periodControl, const std::function<float()>& random);

    float GetValue() const { return mValue; }
    int GetSteps() const { return mSteps; }
    int GetFunctionTime() const { return mFunctionTime; }
    FunctionType GetEffectiveType() const { return mEffectiveType; }

private:
    float ValueAt(int step, int steps, const std::function<float()>& random) const;
    float WrapValue() const;

    FunctionSettings mSettings;
    float mValue;
    int mStep = 0;
    int mFunctionTime;
    int mSteps;
    FunctionType mEffectiveType;
};

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
