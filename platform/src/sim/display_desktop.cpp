/*
 * Holds one process-wide display desktop behind a mutex. SetDisplayDesktop replaces it, and
 * CurrentDisplayDesktop returns a shared copy that stays valid after a later replacement.
 */
#include "platform/src/sim/display_desktop.h"

#include <mutex>
#include <utility>

namespace plat {
namespace {

std::mutex g_mutex;
std::shared_ptr<IDisplayDesktop> g_desktop;

}  // namespace

void SetDisplayDesktop(std::shared_ptr<IDisplayDesktop> desktop) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_desktop = std::move(desktop);
}

std::shared_ptr<IDisplayDesktop> CurrentDisplayDesktop() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_desktop;
}

}  // namespace plat
