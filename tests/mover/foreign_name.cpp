/*
 * On Linux, the simulation takes the name first for a fixed user, and a static token's address
 * makes Made true.
 */
#include "foreign_name.h"

#ifndef _WIN32
#include "platform/sim.h"

namespace {

constexpr wchar_t kUserSid[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

}  // namespace

ForeignName::ForeignName(const std::wstring& name) {
    plat::sim::names::TakeFirst(name, kUserSid);
    static int token;
    m_handle = &token;
}

ForeignName::~ForeignName() = default;

#endif
