// The simulation's host on Linux. The folder lock is an open-file-description lock: it
// excludes other threads and processes, and also Wine's file locks, which wineserver
// takes as POSIX record locks.
#include <fcntl.h>
#include <net/if.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/src/posix/adapters_linux.h"
#include "platform/src/posix/crypto_library.h"
#include "platform/src/posix/route_table_linux.h"
#include "platform/src/sim/sim_host.h"
#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simhost {
namespace {

// Writes until every byte is out, resuming after partial writes and signal interruptions; any
// other failure returns false with errno set.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const char* ProcessIdKey() {
    return "pid";
}

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

bool ProcessGone(int pid) {
    // Signal 0 only probes for the process. A pid of 0 or less is never gone, since kill would
    // address process groups. EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool InterfaceIndexInUse(DWORD index) {
    // if_indextoname succeeds only when the index belongs to an interface of this machine.
    char name[IF_NAMESIZE];
    return ::if_indextoname(index, name) != nullptr;
}

std::vector<IpAdapterInfo> MachineAdapters() {
    return posix::ReadAdapters();
}

DWORD MachineRoutes(std::vector<MibIpForwardRow>* rows) {
    return posix::ReadRouteTable(rows);
}

std::string Sha256Hex(const std::string& bytes) {
    const crypto::CryptoApi* const c = crypto::Crypto();
    // Returns empty text when the crypto library cannot be loaded.
    if (!c)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    c->EVP_Digest(bytes.data(), bytes.size(), digest, &size, c->EVP_sha256(), nullptr);
    return simutil::HexUpper(digest, size);
}

FolderLock::FolderLock(const std::string& lockPath) {
    // The lock file is created when missing and then kept; only the lock held on it matters, not
    // its content.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = "cannot open " + lockPath + ": " + std::strerror(errno);
        return;
    }
    // A start and length of zero cover the whole file, however large it grows.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // Blocks until the lock is granted. OFD locks belong to the open file description, so a second
    // FolderLock in this same process waits for the first one.
    while (::fcntl(fd, F_OFD_SETLKW, &whole) != 0) {
        if (errno == EINTR)
            continue;
        m_error = "cannot lock " + lockPath + ": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    m_handle = fd;
}

FolderLock::~FolderLock() {
    if (ok())
        ::close(static_cast<int>(m_handle));  // releases the lock
}

bool PutFile(const std::string& path, const std::string& data, std::string* error) {
    // Data goes to path.tmp and rename then replaces path in one step, so readers see either the
    // old file or the new one, never a partly written file.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0 && WriteAll(fd, data);
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (written && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    // The error text is errno from whichever step failed, and the temporary file is removed on
    // every failure.
    if (error)
        *error = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    // O_APPEND puts each write at the current end of the file, even when several processes append.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, data);
    ::close(fd);
    return written;
}

}  // namespace simhost
}  // namespace plat
