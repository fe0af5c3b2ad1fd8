#pragma once

// What the preset manager asks of the plug-in's undo system: named transactions that group the
// parameter changes of one preset operation into a single undo step.

#include <string>

namespace Quorvel::JuceQuorvelLib {

class IUndoSystem
{
public:
    virtual ~IUndoSystem() = default;

    virtual void BeginTransaction(const std::string& name, bool flag) = 0;
    virtual void EndTransaction(bool flag) = 0;
    virtual bool IsTransactionOpen() const = 0;
};

} // namespace Quorvel::JuceQuorvelLib
