// The application information made at start: the system's version, the native bitness and
// the program folder; and the helpers behind them.
#pragma once

#include "kit/sstring.h"

class CAppInfo {
public:
    // The process's instance, made on the first call.
    static CAppInfo* GetInstance();
    // Frees the instance (the program's teardown); a later GetInstance makes a new one.
    static void DestroyInstance();

    // File version of the system library as "%u,%u,%u,%u"; "" when it cannot be read.
    const SOUI::SStringW& SystemVersion() const { return m_strSystemVersion; }
    int Bitness() const { return m_nBitness; }
    const SOUI::SStringW& AppDirectory() const { return m_strAppDir; }

private:
    CAppInfo();

    SOUI::SStringW m_strSystemVersion;
    int m_nBitness = 32;
    SOUI::SStringW m_strAppDir;
};

// The folder of the program's file without a trailing separator; "" when the path has none.
SOUI::SStringW GetExeDirectory();

// 64 when the processor architecture is AMD64 or IA64, else 32.
int GetNativeBitness();
