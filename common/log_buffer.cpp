/*
 * Keeps the diagnostic lines in a process-wide buffer and forwards each line to g_logger. Every
 * member that touches m_lines takes m_lock. Both add paths call the logger outside the lock, so a
 * slow log write never holds up other threads that read or add lines.
 */
#include "common/log_buffer.h"

#include <ctime>
#include <cwchar>
#include <utility>

#include "common/log_mask.h"
#include "common/masked_logger.h"
#include "platform/thread.h"

using SOUI::SStringW;

namespace {

constexpr size_t kStampBufferSize = 128;

SStringW Masked(const SStringW& text) {
    return SStringW(MaskSecrets(std::wstring_view(text.str())));
}

}  // namespace

SStringW GetLogTimeStamp() {
    std::tm local{};
    // A failed conversion, or a stamp that does not fit the buffer, gives an empty stamp, and the
    // line is then stored without one.
    if (!plat::LocalTime(std::time(nullptr), &local))
        return SStringW();
    wchar_t buffer[kStampBufferSize] = {};
    if (std::wcsftime(buffer, kStampBufferSize, L"[%Y-%m-%d %H:%M:%S]", &local) == 0)
        return SStringW();
    return SStringW(buffer);
}

CLogBuffer* CLogBuffer::GetInstance() {
    // Never destroyed: see the header.
    static auto* instance = new CLogBuffer;
    return instance;
}

void CLogBuffer::DestroyInstance() {
    CLogBuffer* instance = GetInstance();
    // The lines are swapped out under the lock. Because this vector is declared before the guard,
    // they are freed only after the lock is released.
    std::vector<SStringW> lines;
    std::lock_guard<std::mutex> lock(instance->m_lock);
    lines.swap(instance->m_lines);
}

void CLogBuffer::AddFormatted(const SStringW& text) {
    SStringW line;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        line = GetLogTimeStamp() + Masked(text);
        m_lines.push_back(line);
    }
    g_logger->WriteText(line.str());
}

void CLogBuffer::Add(const SStringW& text) {
    const SStringW masked = Masked(text);
    g_logger->WriteText(masked.str());
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.push_back(GetLogTimeStamp() + masked);
}

void CLogBuffer::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.clear();
}

bool CLogBuffer::Join(SStringW& output) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const SStringW& line : m_lines) {
        output += line;
        output += L"\r\n";
    }
    return true;
}

std::vector<SStringW> CLogBuffer::GetLines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}
