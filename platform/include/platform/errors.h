// Win32, socket, RAS and HTTP error numbers used across the program, with texts.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// Win32
constexpr DWORD kErrorSuccess = 0;
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorNotSameDevice = 17;
constexpr DWORD kErrorWriteProtect = 19;
constexpr DWORD kErrorSharingViolation = 32;
constexpr DWORD kErrorLockViolation = 33;
constexpr DWORD kErrorNotSupported = 50;
constexpr DWORD kErrorFileExists = 80;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorDiskFull = 112;
constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorBufferOverflow = 111;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorDirNotEmpty = 145;
constexpr DWORD kErrorBusy = 170;
constexpr DWORD kErrorAlreadyExists = 183;
constexpr DWORD kErrorFilenameTooLong = 206;
constexpr DWORD kErrorNoData = 232;
constexpr DWORD kErrorMoreData = 234;
constexpr DWORD kErrorDirectory = 267;
constexpr DWORD kErrorServiceRequestTimeout = 1053;
constexpr DWORD kErrorServiceAlreadyRunning = 1056;
constexpr DWORD kErrorServiceDisabled = 1058;
constexpr DWORD kErrorServiceDoesNotExist = 1060;
constexpr DWORD kErrorServiceNotActive = 1062;
constexpr DWORD kErrorServiceDependencyFail = 1068;
constexpr DWORD kErrorNoUnicodeTranslation = 1113;
constexpr DWORD kErrorNotFound = 1168;
// ReplaceFile's answer while the file to be replaced is held.
constexpr DWORD kErrorUnableToRemoveReplaced = 1175;
constexpr DWORD kErrorNoSuchLogonSession = 1312;
// ERROR_INTERNAL_ERROR
constexpr DWORD kErrorInternalError = 1359;
constexpr DWORD kErrorClipboardNotOpen = 1418;
// ERROR_TIMEOUT
constexpr DWORD kErrorTimeout = 1460;
// RPC_S_SERVER_UNAVAILABLE
constexpr DWORD kRpcServerUnavailable = 1722;
constexpr DWORD kErrorObjectAlreadyExists = 5010;

// Windows Sockets
constexpr DWORD kWsaEAccess = 10013;
constexpr DWORD kWsaEMsgSize = 10040;
constexpr DWORD kWsaEAfNoSupport = 10047;
constexpr DWORD kWsaEAddrInUse = 10048;
constexpr DWORD kWsaENetUnreach = 10051;
constexpr DWORD kWsaEConnReset = 10054;
constexpr DWORD kWsaETimedOut = 10060;
constexpr DWORD kWsaEConnRefused = 10061;
constexpr DWORD kWsaEHostUnreach = 10065;
constexpr DWORD kWsaHostNotFound = 11001;

// RAS
constexpr DWORD kRasPending = 600;
constexpr DWORD kRasBufferTooSmall = 603;
constexpr DWORD kRasPortDisconnected = 619;
constexpr DWORD kRasCannotOpenPhonebook = 621;
constexpr DWORD kRasCannotFindPhonebookEntry = 623;
constexpr DWORD kRasRemoteDisconnection = 628;
constexpr DWORD kRasPortNotAvailable = 629;
constexpr DWORD kRasInvalidSize = 632;
constexpr DWORD kRasPortAlreadyOpen = 633;
constexpr DWORD kRasAuthenticationFailure = 691;
constexpr DWORD kRasVpnFailed = 800;
constexpr DWORD kRasVpnTimeout = 809;

// WinHTTP / WinINet (the two share these numbers)
constexpr DWORD kHttpOutOfHandles = 12001;
constexpr DWORD kHttpTimeout = 12002;
constexpr DWORD kHttpInternalError = 12004;
constexpr DWORD kHttpInvalidUrl = 12005;
constexpr DWORD kHttpOperationCancelled = 12017;
constexpr DWORD kHttpUnrecognizedScheme = 12006;
constexpr DWORD kHttpNameNotResolved = 12007;
constexpr DWORD kHttpCannotConnect = 12029;
constexpr DWORD kHttpConnectionError = 12030;
constexpr DWORD kHttpHeaderNotFound = 12150;
constexpr DWORD kHttpInvalidServerResponse = 12152;
constexpr DWORD kHttpRedirectFailed = 12156;
constexpr DWORD kHttpSecureFailure = 12175;
// A reply larger than the request accepts (ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW).
constexpr DWORD kHttpReplyTooLarge = 12184;

// HRESULT values
constexpr HRESULT kEInvalidArg = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kCryptEExists = static_cast<HRESULT>(0x80092005u);
constexpr HRESULT kRpcEChangedMode = static_cast<HRESULT>(0x80010106u);

// HRESULT of a Win32 error (HRESULT_FROM_WIN32).
constexpr HRESULT HResultFromWin32(DWORD err) {
    return err == 0 ? 0 : static_cast<HRESULT>((err & 0xFFFFu) | 0x80070000u);
}

// Text of a Win32, socket or HTTP error number ("" for an unknown number).
std::wstring ErrorText(DWORD err);

// Text of a RAS error number (RasGetErrorString role).
std::wstring RasErrorText(DWORD err);

// Win32 error number for a POSIX errno value (files, processes).
DWORD Win32FromErrno(int err);

// Socket error number for a POSIX errno value.
DWORD WsaFromErrno(int err);

}  // namespace plat
