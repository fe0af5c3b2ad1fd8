#pragma once

// One recorded change of the undo history, owned by the transaction that holds it.

#include <cstddef>
#include <functional>
#include <string>

namespace Quorvel::WrapperLib {

class UndoableChange
{
public:
    virtual ~UndoableChange() = default;

    // true = done; false = not ready yet, ask again later.
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    // Absorbs a newer change into this one (the caller then destroys the newer one).
    virtual bool TryMerge(const UndoableChange& newer)
    {
        (void)newer;
        return false;
    }
    // The change no longer changes anything.
    virtual bool IsNoOp() const { return false; }
    // Bytes the change keeps alive beyond its own object: what the history's size cap counts.
    virtual std::size_t GetHeldBytes() const { return 0; }
    // Preset loads restore a whole state: walks skip what such a change overrides.
    virtual bool IsPresetChange() const { return false; }

    const std::string& GetDescription() const { return mDescription; }

protected:
    std::string mDescription;
};

// A compound action of another part of the plug-in, handed in as two functions.
class LambdaUndoableChange final : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name)
        : mRedo(std::move(redo)), mUndo(std::move(undo))
    {
        mDescription = name;
    }
    // An empty function raises std::bad_function_call.
    bool Redo() override { return mRedo(); }
    bool Undo() override { return mUndo(); }

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};

} // namespace Quorvel::WrapperLib
