#include "wrapperlib/src/Params/BaseParameter.h"

#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include <utility>

namespace Quorvel::WrapperLib {

BaseParameter::BaseParameter(std::uint32_t id, std::string name, bool isList, const ParamItemList* items,
                             std::string units, float defaultValue, ParamListenerRegistry* registry)
    : mName(std::move(name)), mUnits(std::move(units)), mItems(items), mRegistry(registry), mId(id),
      mDefaultValue(defaultValue), mIsList(isList)
{
}

int BaseParameter::GetItemCount() const
{
    return mItems != nullptr ? static_cast<int>(mItems->mItems.size()) : 0;
}

void BaseParameter::NotifyListeners(const ParamValue& value, int source)
{
    if (mRegistry != nullptr)
        mRegistry->NotifyListeners(mId, value, source);
}

void BaseParameter::SetValue(ParamValue&& value, int source, NotifyMode mode)
{
    mChangePending = mChangePending || !value.IsFloat() || !mValue.Equals(value);
    mValue = std::move(value);
    ApplyValue(mValue, source);
    const bool notify = mode == NotifyMode::kAlways || (mode == NotifyMode::kIfChanged && mChangePending);
    if (notify) {
        mChangePending = false;
        NotifyListeners(mValue, source);
    }
}

} // namespace Quorvel::WrapperLib
