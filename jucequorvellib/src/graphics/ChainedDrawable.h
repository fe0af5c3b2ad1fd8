#pragma once

#include "jucequorvellib/src/graphics/IDrawable.h"

#include <optional>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

// A drawable whose optional properties are inherited along parents of its own class (Self).
template <class Self>
class ChainedDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;
    using XmlNode = IDrawable::XmlNode;

    // Only a drawable of the same class can be a parent: its properties are the ones inherited.
    void SetParent(IDrawable* parent) override { IDrawable::SetParent(dynamic_cast<Self*>(parent)); }
    Self* GetParent() const { return static_cast<Self*>(IDrawable::GetParent()); }

protected:
    // The nearest drawable holding the member, and the member's value there.
    template <class T, class Owner>
    std::pair<const Self*, const T*> Find(std::optional<T> Owner::*member) const
    {
        for (const Self* d = static_cast<const Self*>(this); d != nullptr; d = d->GetParent())
            if ((d->*member).has_value())
                return {d, &*(d->*member)};
        return {nullptr, nullptr};
    }

    template <class T, class Owner>
    T Inherited(std::optional<T> Owner::*member, const T& fallback) const
    {
        const T* value = Find(member).second;
        return value ? *value : fallback;
    }

    // Setters do nothing for the value already held; otherwise they store it and ask for a repaint.
    template <class T>
    void Store(std::optional<T>& member, const T& value)
    {
        if (member && *member == value)
            return;
        member = value;
        RequestRepaint();
    }
};

} // namespace Quorvel::JuceQuorvelLib
