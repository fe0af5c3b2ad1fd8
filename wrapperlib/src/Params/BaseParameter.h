#pragma once

#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

class ParamListenerRegistry;

// When BaseParameter::SetValue tells the listeners.
enum class NotifyMode : int
{
    kDeferred = 0, // not now; the pending change waits for a later kIfChanged
    kAlways = 1,
    kIfChanged = 2,
};

class ParamInterface
{
public:
    virtual ~ParamInterface() = default;
};

// The plug-in side of every parameter: its value, names and listeners' registry. Copies take
// a heap copy of a data value.
class BaseParameter : public ParamInterface
{
public:
    BaseParameter(std::uint32_t id, std::string name, bool isList, const ParamItemList* items, std::string units,
                  float defaultValue, ParamListenerRegistry* registry);
    BaseParameter(const BaseParameter&) = default;
    BaseParameter& operator=(const BaseParameter&) = default;
    ~BaseParameter() override = default;

    virtual ParamValue& GetValue() { return mValue; }
    virtual const std::string& GetName() const { return mName; }
    virtual std::uint32_t GetId() const { return mId; }
    virtual float GetDefaultValue() const { return mDefaultValue; }
    virtual bool IsList() const { return mIsList; }
    virtual int GetItemCount() const;
    virtual void SetName(const std::string& name) { mName = name; }
    virtual void SetDefaultValue(float value) { mDefaultValue = value; }
    virtual void NotifyListeners(const ParamValue& value, int source);
    // Hands the stored value to the concrete kind.
    virtual void ApplyValue(const ParamValue& value, int source) = 0;

    const ParamValue& GetValue() const { return mValue; }
    const std::string& GetUnits() const { return mUnits; }
    const ParamItemList* GetItems() const { return mItems; }
    bool IsChangePending() const { return mChangePending; }
    void SetChangePending(bool pending) { mChangePending = pending; }

    // Moves the value in, applies it and tells the listeners as the mode says.
    void SetValue(ParamValue&& value, int source, NotifyMode mode);

protected:
    ParamValue mValue;
    std::string mName;
    std::string mUnits;
    const ParamItemList* mItems;
    ParamListenerRegistry* mRegistry;
    std::uint32_t mId;
    float mDefaultValue;
    bool mIsList;
    bool mChangePending = false;
};

// A parameter that exists only inside the plug-in.
class InternalParam final : public BaseParameter
{
public:
    using BaseParameter::BaseParameter;
    InternalParam(const InternalParam&) = default;
    InternalParam& operator=(const InternalParam&) = default;

    void ApplyValue(const ParamValue&, int) override {}
};

} // namespace Quorvel::WrapperLib
