/*
 * Turns Win32, Winsock, HTTP and RAS error numbers into English message texts, and translates
 * POSIX errno and getaddrinfo results into Win32 or Winsock numbers. Texts come from two constant
 * tables searched linearly; RasErrorText tries the RAS table first and falls back to the system
 * table. An unknown number yields an empty string. Every number that Win32FromErrno or
 * WsaFromErrno can return has an entry in kSystemTexts, so ErrorText never comes back empty for
 * their results.
 */
#include "platform/errors.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif

#include <cerrno>

namespace plat {
namespace {

// One number and its text; text points at a string literal with static lifetime, which Lookup
// turns into the returned std::wstring.
struct ErrorEntry {
    DWORD code;
    const wchar_t* text;
};

// Texts of the Win32, socket and HTTP numbers the program meets.
constexpr ErrorEntry kSystemTexts[] = {
    {kErrorSuccess, L"The operation completed successfully."},
    {kErrorFileNotFound, L"The system cannot find the file specified."},
    {kErrorPathNotFound, L"The system cannot find the path specified."},
    {kErrorAccessDenied, L"Access is denied."},
    {4, L"The system cannot open the file: too many files are open."},
    {kErrorInvalidHandle, L"The handle is invalid."},
    {kErrorNotEnoughMemory, L"Not enough memory resources are available to process this command."},
    {kErrorWriteProtect, L"The media is write protected."},
    {17, L"The system cannot move the file to a different disk drive."},
    {31, L"The operation failed."},
    {kErrorSharingViolation,
     L"The process cannot access the file because it is being used by another process."},
    {kErrorFileExists, L"The file exists."},
    {kErrorInvalidParameter, L"The parameter is incorrect."},
    {kErrorBufferOverflow, L"The buffer is too small for the data."},
    {kErrorDiskFull, L"There is not enough space on the disk."},
    {kErrorInsufficientBuffer, L"The data area passed to a system call is too small."},
    {kErrorDirNotEmpty, L"The directory is not empty."},
    {kErrorBusy, L"The requested resource is in use."},
    {kErrorAlreadyExists, L"Cannot create a file when that file already exists."},
    {193, L"The program is not a valid application."},
    {kErrorFilenameTooLong, L"The filename or extension is too long."},
    {kErrorNoData, L"The pipe is being closed."},
    {kErrorMoreData, L"More data is available."},
    {kErrorDirectory, L"The directory name is invalid."},
    {kErrorServiceRequestTimeout,
     L"The service did not respond to the start or control request in a timely fashion."},
    {kErrorServiceAlreadyRunning, L"An instance of the service is already running."},
    {kErrorServiceDisabled,
     L"The service cannot be started, either because it is disabled or because it has no "
     L"enabled devices associated with it."},
    {kErrorServiceDoesNotExist, L"The specified service does not exist as an installed service."},
    {kErrorServiceNotActive, L"The service has not been started."},
    {kErrorServiceDependencyFail, L"The dependency service or group failed to start."},
    {kErrorNoUnicodeTranslation,
     L"No mapping for the Unicode character exists in the target multi-byte code page."},
    {kErrorNotFound, L"Element not found."},
    {kErrorClipboardNotOpen, L"Thread does not have a clipboard open."},
    {kErrorTimeout, L"This operation returned because the timeout period expired."},
    {kRpcServerUnavailable, L"The RPC server is unavailable."},
    {kErrorObjectAlreadyExists, L"The object already exists."},

    {kWsaEAccess,
     L"An attempt was made to access a socket in a way forbidden by its access "
     L"permissions."},
    {kWsaEMsgSize,
     L"A message sent on a datagram socket was larger than the internal message "
     L"buffer or some other network limit."},
    {kWsaEAfNoSupport, L"An address incompatible with the requested protocol was used."},
    {kWsaEAddrInUse, L"Only one usage of each socket address is normally permitted."},
    {kWsaENetUnreach, L"A socket operation was attempted to an unreachable network."},
    {kWsaEConnReset, L"An existing connection was forcibly closed by the remote host."},
    {kWsaETimedOut,
     L"A connection attempt failed because the connected party did not properly "
     L"respond after a period of time."},
    {kWsaEConnRefused,
     L"No connection could be made because the target machine actively "
     L"refused it."},
    {kWsaEHostUnreach, L"A socket operation was attempted to an unreachable host."},
    {kWsaHostNotFound, L"No such host is known."},
    {11002, L"The name could not be resolved for now; try again later."},
    {10022, L"An invalid argument was supplied."},

    {kHttpTimeout, L"The operation timed out"},
    {kHttpInvalidUrl, L"The URL is invalid"},
    {kHttpUnrecognizedScheme, L"The URL does not use a recognized protocol"},
    {kHttpNameNotResolved, L"The server name or address could not be resolved"},
    {kHttpCannotConnect, L"A connection with the server could not be established"},
    {kHttpConnectionError, L"The connection with the server was terminated abnormally"},
    {kHttpHeaderNotFound, L"The requested header could not be located"},
    {kHttpInvalidServerResponse, L"The server returned an invalid or unrecognized response"},
    {kHttpSecureFailure, L"A security error occurred"},
    {kHttpReplyTooLarge, L"The server's reply is larger than the request accepts"},
    {kHttpOperationCancelled, L"The operation has been canceled"},
};

// RAS texts, in the simulation's own words.
constexpr ErrorEntry kRasTexts[] = {
    {600, L"An operation is pending."},
    {603, L"The buffer given for the result is too small."},
    {619, L"The port was disconnected before the connection completed."},
    {621, L"The phonebook file could not be opened."},
    {623, L"The phonebook entry could not be found."},
    {628, L"The connection was closed by the remote computer."},
    {629, L"The connection was closed by the remote computer."},
    {632, L"The structure size is not valid."},
    {633, L"The port is already in use or is not set up for dialling out."},
    {651, L"The modem or other connecting device reported an error."},
    {678, L"The remote computer did not answer."},
    {691, L"The user name or password was not accepted."},
    {692, L"The modem or other connecting device has a hardware failure."},
    {718, L"The connection timed out waiting for a PPP reply from the remote computer."},
    {720, L"No PPP control protocols could be negotiated."},
    {734, L"The PPP link control protocol was terminated."},
    {741, L"This computer does not support the required data encryption."},
    {742, L"The remote computer does not support the required data encryption."},
    {766, L"No certificate could be found for the connection."},
    {781, L"No valid certificate was found for the encryption."},
    {787, L"The L2TP security layer could not authenticate the remote computer."},
    {788, L"The L2TP security negotiation failed."},
    {789, L"The L2TP security layer met an error while negotiating (check the pre-shared key)."},
    {800, L"The VPN connection could not be established."},
    {806, L"A connection was started, but GRE traffic appears to be blocked on the way."},
    {809, L"The VPN server did not respond."},
    {812, L"The connection was refused by a policy set on the server."},
    {868, L"The name of the remote server could not be resolved."},
    {13801, L"The credentials offered for IKE authentication were not accepted."},
    {13806, L"No machine certificate was found for IKE."},
    {13868, L"The IKE policies of the two ends do not match."},
};

// Taking the array by reference lets N be deduced, so the range-for knows the table's bounds. The
// scan is linear and the first matching entry wins.
template <size_t N>
std::wstring Lookup(const ErrorEntry (&table)[N], DWORD code) {
    for (const ErrorEntry& entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    // An empty string is the "no text" signal that RasErrorText tests for its fallback.
    return std::wstring();
}

}  // namespace

// Searches only the system table, so a RAS number such as 691 gives an empty string here.
std::wstring ErrorText(DWORD err) {
    return Lookup(kSystemTexts, err);
}

std::wstring RasErrorText(DWORD err) {
    std::wstring text = Lookup(kRasTexts, err);
    // RAS texts take precedence; a number absent from the RAS table, such as 4, falls through to
    // the system text "The system cannot open the file: too many files are open."
    return text.empty() ? Lookup(kSystemTexts, err) : text;
}

// Every result here has a text in kSystemTexts; the mapping is many-to-one, so the original errno
// cannot be recovered.
DWORD Win32FromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        // Both permission errors become the same access-denied code.
        case EACCES:
        case EPERM:
            return kErrorAccessDenied;
        case EBADF:
            return kErrorInvalidHandle;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        // A busy resource or a busy executable is reported as a sharing violation, not as
        // kErrorBusy.
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        // EEXIST gives kErrorAlreadyExists rather than kErrorFileExists.
        case EEXIST:
            return kErrorAlreadyExists;
        case EINVAL:
            return kErrorInvalidParameter;
        case ENOSPC:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENOTDIR:
            return kErrorDirectory;
        case EROFS:
            return kErrorWriteProtect;
        case ENOEXEC:
            return 193;  // ERROR_BAD_EXE_FORMAT
        case EMFILE:
        case ENFILE:
            return 4;  // ERROR_TOO_MANY_OPEN_FILES
        case EXDEV:
            return 17;  // ERROR_NOT_SAME_DEVICE
        // Any errno not listed, for example EIO, gives 31, whose text is "The operation failed."
        default:
            return 31;  // ERROR_GEN_FAILURE
    }
}

// Accepts errno values as well as getaddrinfo results, in one switch, and returns the Winsock
// number.
DWORD WsaFromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        // A would-block result is reported as the timeout code. The #if skips the EWOULDBLOCK
        // label where it equals EAGAIN, because two case labels with the same value would not
        // compile.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case ETIMEDOUT:
            return kWsaETimedOut;
        case ECONNREFUSED:
            return kWsaEConnRefused;
        case ECONNRESET:
            return kWsaEConnReset;
        case ENETUNREACH:
            return kWsaENetUnreach;
        case EHOSTUNREACH:
            return kWsaEHostUnreach;
        case EACCES:
        case EPERM:
            return kWsaEAccess;
        case EAFNOSUPPORT:
            return kWsaEAfNoSupport;
        case EMSGSIZE:
            return kWsaEMsgSize;
        case EADDRINUSE:
            return kWsaEAddrInUse;
        // getaddrinfo results are negative, so they cannot clash with errno values.
        case EAI_NONAME:
            return kWsaHostNotFound;
        // A temporary name-resolution failure becomes 11002, which has its own "try again later"
        // text.
        case EAI_AGAIN:
            return 11002;  // WSATRY_AGAIN
        // Every other value, including getaddrinfo codes not listed here, becomes 10022, the
        // invalid-argument code.
        default:
            return 10022;  // WSAEINVAL
    }
}

}  // namespace plat
