// The start's recovery of an update that a cut left half moved.
#include <string>

#include "common/masked_logger.h"
#include "core/client_core.h"
#include "platform/fs.h"
#include "update/move_list/move_journal.h"
#include "update/move_list/move_recovery.h"

bool CClientCore::RecoverInterruptedUpdate() {
    const std::wstring dir = m_strAppDir.str() + L"\\";
    if (!plat::fs::Exists(dir + kMoveJournalFileName, false))
        return true;
    // Never beside a mover at work: its journal is its own until it ends.
    const MoverLock lock(dir);
    if (const plat::DWORD e = lock.Error()) {
        g_logger->Info(L"移动程序正在运行，更新文件留给它 (%d)", static_cast<int>(e));
        return false;
    }
    return RecoverInterruptedMove(dir, &*g_logger) != MoveRecovery::kUnfinished;
}
