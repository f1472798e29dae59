#include "engine/CallbackOutbox.h"

#include <string>
#include <utility>
#include <vector>

#include "host/GuardedHostCall.h"

namespace Velm::Engine {
namespace {

struct ThreadOutbox {
    int openEntries = 0;
    std::vector<std::function<void()>> pending;
};

ThreadOutbox& outbox() {
    thread_local ThreadOutbox box;
    return box;
}

void send(const std::function<void()>& callback) {
    Host::guardedHostCall(
        "JNICoreEngine", [] { return std::string("host callback"); }, "failed", false,
        [&] {
            callback();
            return true;
        });
}

} // namespace

CallbackOutbox::Scope::Scope() { ++outbox().openEntries; }

CallbackOutbox::Scope::~Scope() {
    ThreadOutbox& box = outbox();
    if (--box.openEntries > 0) return;
    // A callback may enter the engine again; what that entry raises is
    // delivered when it returns, before the rest of this batch.
    while (!box.pending.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(box.pending);
        for (const auto& callback : batch) send(callback);
    }
}

void CallbackOutbox::post(std::function<void()> callback) {
    ThreadOutbox& box = outbox();
    if (box.openEntries > 0) {
        box.pending.push_back(std::move(callback));
    } else {
        send(callback);
    }
}

} // namespace Velm::Engine
