// The message for a program folder without its IP-location database (log-in and connect).
#pragma once

inline constexpr wchar_t kIpDbMissingText[] = L"本地文件brimla.dat丢失,请重新更新客户端！";
inline constexpr wchar_t kIpDbMissingCaption[] = L"棱枫代理";
