// The rule line the client writes to its log between the steps of a log-in or repair.
#pragma once

constexpr wchar_t kLogRule[] =
    L"-------------------------------------------------------------------------------------------";
