#pragma once

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/dsp/ModuleProcessContext.h"

#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// One parameter of an engine module: turns the normalized value that arrives from the host into
// the plain value the processing needs (through a mapping holder or a stepped scale) and adds
// per-sample modulation from the module's inputs. Both values are cached: whichever was set
// last is authoritative and the other is computed once, on its first read.
class ModuleParam
{
public:
    // Kinds: 0 the plain value is the normalized value; 1..16 mapped by that mapping type id;
    // 18 stepped; 19 mapped through a holder given ready-made (a table, for instance).
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kStepped = 18;
    static constexpr int32_t kGivenMapping = 19;

    // A plain parameter over [0, 1], values 0.
    explicit ModuleParam(std::string name = {});
    // `count` values start, start + step, ... (step may be negative); value `start`.
    static ModuleParam Stepped(std::string name, unsigned count, float start, float step);
    // Mapped by `typeId` over [minimum, maximum]; normalized 0 and its plain value.
    static ModuleParam WithMapping(std::string name, unsigned typeId, bool reversed, float minimum, float maximum,
                                   float order, float centre);
    static ModuleParam WithGivenMapping(std::string name, const MappingTools::AnyPotardMapping& holder,
                                        bool reversed);

    float GetNormalizedValue();
    float GetPlainValue();
    // The plain value without caching it (for change tests).
    float PeekPlainValue() const;

    // Plain value with input `inputIndex`'s first sample added to the normalized value, when
    // that input is active (IsInputActive); otherwise the plain value. Never touches the cache.
    float GetModulatedValue(const ModuleProcessContext& context, unsigned inputIndex);
    // Per-sample form over the context's frame count; `block` is 16-byte aligned.
    void GetModulatedBlock(const ModuleProcessContext& context, unsigned inputIndex, float* block);
    // Maps `count` normalized values (a multiple of 4) to plain values; may work in place.
    void MapBlock(float* destination, const float* source, unsigned count) const;

    void SetNormalizedValue(float value)
    {
        mNormalized = value;
        mState = kNormalizedSet;
    }
    void SetPlainValue(float value)
    {
        mPlain = value;
        mState = kPlainSet;
    }

    const std::string& GetName() const { return mName; }
    int32_t GetKind() const { return mKind; }
    float GetLow() const { return mLow; }
    float GetHigh() const { return mHigh; }
    float GetStepCount() const { return mStepCount; }
    const MappingTools::AnyPotardMapping& GetMapping() const { return mMapping; }

private:
    static constexpr int32_t kBothCurrent = 0;
    static constexpr int32_t kNormalizedSet = 1;
    static constexpr int32_t kPlainSet = 2;

    float NormalizedToPlain(float normalized) const;
    float PlainToNormalized(float plain) const;
    float SteppedToPlain(float normalized) const;

    MappingTools::AnyPotardMapping mMapping;
    std::string mName;
    int32_t mKind = kPlain;
    float mStepCount = 2.0f;
    float mStep = 1.0f;
    float mLow = 0.0f;
    float mHigh = 1.0f;
    float mNormalized = 0.0f;
    float mPlain = 0.0f;
    int32_t mState = kBothCurrent;
};

} // namespace Quorvel::dsp
