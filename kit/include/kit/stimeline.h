// The host window's animation ticks (SHostWnd::RegisterTimelineHandler).
#pragma once

namespace SOUI {

// Called on every animation tick of the host while registered.
class ITimelineHandler {
public:
    virtual ~ITimelineHandler() = default;
    virtual void OnNextFrame() = 0;
};

}  // namespace SOUI
