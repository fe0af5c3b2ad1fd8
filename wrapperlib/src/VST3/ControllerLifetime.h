#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace Quorvel::WrapperLib {

class BaseController;

namespace ControllerLifetimeDetail {
// What a weak reference reaches: the controller while it lives, null after.
struct Cell
{
    std::recursive_mutex mutex;
    BaseController* owner = nullptr;
};
} // namespace ControllerLifetimeDetail

// A reference to a controller that does not keep it alive: callbacks posted to the message
// thread or run after a delay hold one, so that a controller destroyed before they run is never
// touched. Copyable; any thread.
class WeakControllerRef
{
public:
    WeakControllerRef() = default;
    explicit WeakControllerRef(std::weak_ptr<ControllerLifetimeDetail::Cell> cell) : mCell(std::move(cell)) {}

    // Runs `call` with the controller when it still lives; its destruction waits until `call`
    // returns. False (and nothing runs) once it is gone.
    bool Run(const std::function<void(BaseController&)>& call) const;
    bool IsAlive() const;

private:
    std::weak_ptr<ControllerLifetimeDetail::Cell> mCell;
};

// Owned by the controller: hands out weak references and cuts them all when it expires (first
// thing in the controller's destructor).
class ControllerLifetime
{
public:
    explicit ControllerLifetime(BaseController& owner);
    ~ControllerLifetime();
    ControllerLifetime(const ControllerLifetime&) = delete;
    ControllerLifetime& operator=(const ControllerLifetime&) = delete;

    // Waits for a callback that runs at this moment, then no callback reaches the controller.
    void Expire();
    WeakControllerRef GetWeakRef() const { return WeakControllerRef(mCell); }

private:
    std::shared_ptr<ControllerLifetimeDetail::Cell> mCell;
};

// Runs `call` after `milliseconds` on the message thread (a one-shot timer), when the controller
// still lives then.
void CallControllerAfterDelay(int milliseconds, const WeakControllerRef& controller,
                              std::function<void(BaseController&)> call);

} // namespace Quorvel::WrapperLib
