#pragma once

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include "public.sdk/source/vst/vstparameters.h"

#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

// A parameter the host sees: the SDK parameter (normalized value, info record) and the plug-in's
// own value, converted through the descriptor's value mapping.
class VstParam : public Steinberg::Vst::Parameter, public BaseParameter
{
public:
    VstParam(std::uint32_t id, bool isList, const std::string& name, const std::string& units,
             std::int32_t hostFlags, float defaultValue, const ParamItemList* items, std::int32_t unitId,
             const MappingTools::AnyPotardMapping& mapping, ParamListenerRegistry* registry);
    // The SDK part is copied with a fresh reference count of 1.
    VstParam(const VstParam& other);
    VstParam& operator=(const VstParam&) = delete;
    ~VstParam() override;

    bool setNormalized(Steinberg::Vst::ParamValue v) override;
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    void SetName(const std::string& name) override;
    void ApplyValue(const ParamValue& value, int source) override;

    void SetNormalizedFromHost(double value);
    const MappingTools::AnyPotardMapping& GetMapping() const { return mMapping; }

private:
    MappingTools::AnyPotardMapping mMapping;
};

// UTF-8 into a UTF-16 buffer of `capacity` characters, cut to capacity - 1 and terminated.
void CopyUtf8ToString128(const std::string& text, Steinberg::Vst::TChar* destination, std::size_t capacity);

} // namespace Quorvel::WrapperLib
