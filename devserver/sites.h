// The names of the devserver's sites (one listener each; see server.h).
#pragma once

namespace devserver {

inline constexpr char kSiteApi[] = "api";
inline constexpr char kSiteBackup[] = "backup";
inline constexpr char kSiteWeb[] = "web";

}  // namespace devserver
