#pragma once
// Host callbacks raised while the engine holds a lock wait here and are
// delivered in the order they were raised once the outermost engine entry on
// this thread has released its locks. A host may then call back into the
// engine (or take its own locks) from any callback without deadlocking.
#include <functional>

namespace Velm::Engine {

class CallbackOutbox {
public:
    // One engine entry on this thread; open it before taking the entry's
    // locks, so that it closes (and the last one delivers) after they are released.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Queues send while an entry is open on this thread, else runs it now.
    // An exception thrown by the host is stopped and logged.
    static void post(std::function<void()> send);
};

} // namespace Velm::Engine
