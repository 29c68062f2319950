#include "service/push_sink.h"

#include <mutex>
#include <utility>

namespace {

struct SinkSlot {
    std::mutex mutex;
    PushMessageSink sink;
};

// Kept for the whole process: a network thread left to finish on its own may still deliver.
SinkSlot& Slot() {
    static auto* slot = new SinkSlot;
    return *slot;
}

}  // namespace

void SetPushMessageSink(PushMessageSink sink) {
    SinkSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.sink = std::move(sink);
}

bool HasPushMessageSink() {
    SinkSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return static_cast<bool>(slot.sink);
}

bool DeliverPushMessages(std::vector<std::string> frames) {
    SinkSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.sink)
        return false;
    slot.sink(std::move(frames));
    return true;
}
