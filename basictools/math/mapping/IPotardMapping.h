#pragma once

namespace Quorvel::MappingTools {

// A value mapping turns a normalized parameter value in [0, 1] into the shape of the parameter's
// real value (a value in [0, 1] that the holder stretches onto the range) and back. Absolute kinds
// produce the real value itself. Mappings are immutable value objects without heap memory: the
// audio thread maps values through them without allocating.
class IPotardMapping
{
public:
    virtual ~IPotardMapping() = default;

    virtual float NormalizedToValue(float x) const = 0;
    virtual float ValueToNormalized(float y) const = 0;
    virtual float GetOrder() const { return 0.0f; }
    virtual float GetCenter() const { return 0.0f; }
    // Maps `count` values in place, any count and any alignment. The result of every value agrees
    // with NormalizedToValue to a few units in the last place.
    virtual void NormalizedToValueBlock(float* values, unsigned count) const;
    virtual bool IsAbsolute() const { return false; }

protected:
    IPotardMapping() = default;
    IPotardMapping(const IPotardMapping&) = default;
    IPotardMapping& operator=(const IPotardMapping&) = default;
};

// A mapping over a range of real values that it carries itself (a table of points).
class IPotardMappingCustom : public IPotardMapping
{
public:
    virtual float GetFirstValue() const = 0;
    virtual float GetLastValue() const = 0;
};

} // namespace Quorvel::MappingTools
