/*
 * Opens a session by storing the agent as UTF-8; it cannot fail.
 */
#include "platform/inet.h"
#include "platform/text.h"

namespace plat::inet {

DWORD Session::Open(std::wstring_view agent) {
    m_agent = WideToUtf8(agent);
    m_open = true;
    return 0;
}

}  // namespace plat::inet
