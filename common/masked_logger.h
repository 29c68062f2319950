// The program's log: the logging library's logger (CStaticLogger) with every text passed
// through MaskSecrets before it is written, so no password, token or SMS code reaches a log
// file.
//
//   g_logger->Open(L"log//log.log", 3, 1);
//   g_logger->Info(L"登录接口url使用时间：%d", ms);
#pragma once

#include "platform/logger.h"

class CMaskedLogger {
public:
    // instance: the library's instance number (the program's log is instance 1).
    explicit CMaskedLogger(int instance);
    CMaskedLogger(const CMaskedLogger&) = delete;
    CMaskedLogger& operator=(const CMaskedLogger&) = delete;

    ILogger* operator->() const { return m_logger; }
    ILogger& operator*() const { return *m_logger; }

private:
    CStaticLogger m_library;  // closes the log when destroyed
    ILogger* m_logger;        // the masking front, kept for the whole process (never freed)
};

// The process log, constructed with 1 before the program's entry runs.
extern CMaskedLogger g_logger;
