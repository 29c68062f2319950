/*
 * Checks plat's error tables. Each named Win32, socket and HTTP number and a list of RAS numbers
 * must have a text. Unknown numbers and non-RAS numbers must be handled as shown. errno values
 * must map to fixed Win32 and socket numbers. Each test runs a table of inputs against expected
 * outputs and names the failing input in its message.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

namespace {

using plat::DWORD;

TEST(Errors, EveryNamedNumberHasAText) {
    const DWORD system[] = {
        plat::kErrorSuccess,
        plat::kErrorFileNotFound,
        plat::kErrorPathNotFound,
        plat::kErrorAccessDenied,
        plat::kErrorInvalidHandle,
        plat::kErrorNotEnoughMemory,
        plat::kErrorWriteProtect,
        plat::kErrorSharingViolation,
        plat::kErrorFileExists,
        plat::kErrorInvalidParameter,
        plat::kErrorDiskFull,
        plat::kErrorBufferOverflow,
        plat::kErrorInsufficientBuffer,
        plat::kErrorDirNotEmpty,
        plat::kErrorAlreadyExists,
        plat::kErrorFilenameTooLong,
        plat::kErrorNoData,
        plat::kErrorMoreData,
        plat::kErrorDirectory,
        plat::kErrorServiceRequestTimeout,
        plat::kErrorServiceAlreadyRunning,
        plat::kErrorServiceDisabled,
        plat::kErrorServiceDoesNotExist,
        plat::kErrorServiceNotActive,
        plat::kErrorServiceDependencyFail,
        plat::kErrorNoUnicodeTranslation,
        plat::kErrorNotFound,
        plat::kErrorClipboardNotOpen,
        plat::kErrorObjectAlreadyExists,
        plat::kWsaEAccess,
        plat::kWsaEMsgSize,
        plat::kWsaEAfNoSupport,
        plat::kWsaEAddrInUse,
        plat::kWsaENetUnreach,
        plat::kWsaEConnReset,
        plat::kWsaETimedOut,
        plat::kWsaEConnRefused,
        plat::kWsaEHostUnreach,
        plat::kWsaHostNotFound,
        plat::kHttpTimeout,
        plat::kHttpInvalidUrl,
        plat::kHttpUnrecognizedScheme,
        plat::kHttpNameNotResolved,
        plat::kHttpCannotConnect,
        plat::kHttpConnectionError,
        plat::kHttpHeaderNotFound,
        plat::kHttpInvalidServerResponse,
        plat::kHttpSecureFailure,
    };
    for (const DWORD code : system)
        EXPECT_FALSE(plat::ErrorText(code).empty()) << code;

    // Given as bare numbers, so the list fixes exactly which numbers RasErrorText must know.
    const DWORD ras[] = {600, 603, 619, 621, 623, 628, 629,   632,   633,  651, 678,
                         691, 692, 718, 720, 734, 741, 742,   766,   781,  787, 788,
                         789, 800, 806, 809, 812, 868, 13801, 13806, 13868};
    for (const DWORD code : ras)
        EXPECT_FALSE(plat::RasErrorText(code).empty()) << code;

    // A number unknown to both tables gives an empty text, not a general message.
    EXPECT_EQ(plat::ErrorText(424242), L"");
    EXPECT_EQ(plat::RasErrorText(424242), L"");
    // RasErrorText of a number outside its own list gives the same text ErrorText gives for that
    // number.
    EXPECT_EQ(plat::RasErrorText(plat::kErrorAccessDenied), plat::ErrorText(5));
    // Two RAS numbers must differ in text, so a lookup that returns one text for every number
    // fails.
    EXPECT_NE(plat::RasErrorText(691), plat::RasErrorText(800));
}

// Expected values are literal numbers, so changing a constant's value also fails here; several
// errno values share one result, as EACCES and EPERM do.
TEST(Errors, ErrnoMapsToWin32) {
    const struct {
        int err;
        DWORD win32;
    } cases[] = {
        {0, 0},         {ENOENT, 2},         {EACCES, 5},      {EPERM, 5},     {EBADF, 6},
        {ENOMEM, 8},    {EBUSY, 32},         {ETXTBSY, 32},    {EEXIST, 183},  {EINVAL, 87},
        {ENOSPC, 112},  {ENAMETOOLONG, 206}, {ENOTEMPTY, 145}, {ENOTDIR, 267}, {EROFS, 19},
        {ENOEXEC, 193}, {EMFILE, 4},         {EXDEV, 17},      {EDOM, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::Win32FromErrno(c.err), c.win32) << c.err;
}

// EAGAIN, EWOULDBLOCK and ETIMEDOUT share one number, and the getaddrinfo results EAI_NONAME and
// EAI_AGAIN from netdb.h go through the same function as errno values.
TEST(Errors, ErrnoMapsToSocketErrors) {
    const struct {
        int err;
        DWORD wsa;
    } cases[] = {
        {EAGAIN, 10060},     {EWOULDBLOCK, 10060},  {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},
        {ECONNRESET, 10054}, {ENETUNREACH, 10051},  {EHOSTUNREACH, 10065}, {EACCES, 10013},
        {EPERM, 10013},      {EAFNOSUPPORT, 10047}, {EMSGSIZE, 10040},     {EADDRINUSE, 10048},
        {EAI_NONAME, 11001}, {EAI_AGAIN, 11002},    {EDOM, 10022},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::WsaFromErrno(c.err), c.wsa) << c.err;
}

}  // namespace
