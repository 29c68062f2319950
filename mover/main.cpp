// update.exe: started by the client with the command line "updater" once an update is
// verified. A program without a console or a window (the GUI subsystem on Windows): nothing a
// person does to a window ends it half-way; a forced end is made good by its journal.
#include "mover/mover.h"
#include "platform/dll_search.h"
#include "platform/fs.h"
#include "platform/library_env.h"
#include "platform/logger.h"

namespace {

// Before any other initialiser of the program runs (the lowest priority number a program may
// take): the variables the libraries read leave the environment, and DLLs by name come from
// the system folder only.
__attribute__((constructor(101))) void SecureStart() {
    plat::ClearLibraryEnvironment();
    plat::LimitDllSearchToSystemFolder();
}

}  // namespace

int main() {
    CStaticLogger log(1);
    log->Open((plat::fs::ExeDir() + L"log\\mover\\mover.log").c_str(), 3, 1);
    return RunMover(&*log);
}
