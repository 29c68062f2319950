// The start's recovery of an update that a cut left half moved: on a worker while the UI
// thread keeps serving, the program started again when its own file was put back, and the
// user told once when the journal cannot be carried out.
#include <memory>
#include <string>
#include <vector>

#include "common/masked_logger.h"
#include "core/client_core.h"
#include "core/ui_hooks.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "update/move_list/file_digest.h"
#include "update/move_list/move_journal.h"
#include "update/move_list/move_recovery.h"
#include "update/move_list/update_path.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kMoveFailArgument[] = L"movefail~ ";
constexpr int kInstallFailedResult = 1;
constexpr wchar_t kCannotUndoText[] = L"上次自动更新中断，程序文件无法还原，请到官网下载重新安装";

struct RecoveryOutcome {
    plat::DWORD lockError = 0;
    MoveRecovery result = MoveRecovery::kNone;
    std::vector<std::wstring> takenBack;
};

// Whether the rollback took the new file of this program out of its place: the program that
// runs is then the update's, over the files from before it.
bool TookThisProgram(const std::vector<std::wstring>& takenBack) {
    const std::wstring program = plat::fs::ExePath().substr(plat::fs::ExeDir().size());
    for (const std::wstring& target : takenBack) {
        if (SameTextNoCase(WithBackslashes(target), WithBackslashes(program)))
            return true;
    }
    return false;
}

}  // namespace

CClientCore::UpdateRecovery CClientCore::RecoverInterruptedUpdate() {
    const std::wstring dir = m_strAppDir.str() + L"\\";
    if (!plat::fs::Exists(dir + kMoveJournalFileName, false))
        return UpdateRecovery::kClear;
    // A held file is tried again for seconds: the recovery runs on a worker, and this thread
    // serves only the calls sent to it while it waits, so no window acts meanwhile.
    auto outcome = std::make_shared<RecoveryOutcome>();
    const auto recover = [dir, outcome] {
        // Never beside a mover at work: its journal is its own until it ends.
        const MoverLock lock(dir);
        outcome->lockError = lock.Error();
        if (outcome->lockError == 0)
            outcome->result = RecoverInterruptedMove(dir, &*g_logger, &outcome->takenBack);
        return plat::DWORD{0};
    };
    // Without a worker it runs here (logged as a worker that cannot start).
    if (const plat::ThreadHandle worker = StartWorker(L"UpdateRecovery", recover))
        CoreWait(worker, plat::kInfinite);
    else
        recover();

    if (outcome->lockError != 0) {
        g_logger->Info(L"移动程序正在运行，更新文件留给它 (%d)",
                       static_cast<int>(outcome->lockError));
        return UpdateRecovery::kMoverAtWork;
    }
    if (TookThisProgram(outcome->takenBack) && RestartOverPutBackProgram())
        return UpdateRecovery::kRestarted;
    return outcome->result == MoveRecovery::kUnfinished ? UpdateRecovery::kCannotUndo
                                                        : UpdateRecovery::kClear;
}

bool CClientCore::RestartOverPutBackProgram() {
    const std::wstring program = plat::fs::ExePath();
    g_logger->Error(L"更新已还原，运行中的程序比程序文件新，重新启动 %s", program);
    std::wstring name;
    {
        std::lock_guard<std::mutex> guard(m_updateExitLock);
        name = m_strInstanceName;
    }
    // The restarted program takes the name as any start does: it must be free for it.
    if (!name.empty())
        plat::ReleaseSingleInstance(name);
    plat::ProcessId pid = 0;
    if (const plat::DWORD e = plat::StartProcess(program, {kMoveFailArgument}, &pid)) {
        g_logger->Error(L"重新启动失败 %d", static_cast<int>(e));
        if (!name.empty())
            plat::ClaimSingleInstance(name);
        return false;
    }
    plat::ExitNow(0);
    return true;  // only with the test hook of ExitNow
}

bool CClientCore::TellUpdateCannotBeUndone() {
    g_logger->Error(L"%s", kCannotUndoText);
    const std::wstring dir = m_strAppDir.str() + L"\\";
    const std::string journal = plat::WideToUtf8(FileDigest(dir + kMoveJournalFileName));
    std::string told;
    if (plat::fs::ReadAll(dir + kJournalToldFileName, &told) == 0 && told == journal)
        return false;
    const SStringW text(kCannotUndoText);
    m_viewRegistry.Call(ViewSlot::kLogin, [&text](IView& view) {
        view.OnUpdateInstallResult(kInstallFailedResult, reinterpret_cast<intptr_t>(text.c_str()));
    });
    if (const plat::DWORD e = plat::fs::WriteAll(dir + kJournalToldFileName, journal))
        g_logger->Error(L"写入 %s 失败 %d", kJournalToldFileName, static_cast<int>(e));
    return true;
}
