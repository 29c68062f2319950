// The images of the skins a window was built with, decoded on a thread of their own while the
// window's set-up goes on, so that its first paint finds them ready. An image the UI thread
// asks for first is decoded there; one being decoded here is waited for.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "kit/render.h"
#include "kit/sskin.h"

namespace SOUI {
namespace detail {

class SImagePrep {
public:
    // Starts the thread when any of the skins' images still waits for its decode.
    explicit SImagePrep(const std::vector<ISkinObj*>& skins);
    // Waits for the thread.
    ~SImagePrep();
    SImagePrep(const SImagePrep&) = delete;
    SImagePrep& operator=(const SImagePrep&) = delete;

    bool IsRunning() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};

}  // namespace detail
}  // namespace SOUI
