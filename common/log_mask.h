// Secrets never reach a log, an error report or the diagnostic log: MaskSecrets replaces
// them with "***". The program's logger (g_logger) and the log buffer apply it to every line;
// code that writes elsewhere (error reports) calls it itself.
//
// What is masked:
//   - the value of a form or query field name=value (up to '&', a blank or a quote) whose
//     name holds "password", "passwd" or "token", or is "pass", "pwd", "sn_pass", "param"
//     (the log-in parameter) or "code" (SMS codes);
//   - the value of a JSON member "name": value with such a name; for "code" only a string
//     value (a reply's numeric "code" stays readable);
//   - every occurrence of a value registered with AddLogSecret.
// Names are compared without regard to ASCII case. Empty values stay empty.
#pragma once

#include <string>
#include <string_view>

std::wstring MaskSecrets(std::wstring_view text);
// Narrow form (code-page bytes, for request bodies and report fields).
std::string MaskSecrets(std::string_view text);

// Registers a secret value (a password, a token, an SMS code) that is masked wherever it
// appears, also outside a named field. Values shorter than four characters are only masked
// inside named fields. The most recent 64 values are kept.
void AddLogSecret(std::wstring_view value);
// Narrow form: bytes in the ANSI code page (the scrambled password, for instance).
void AddLogSecret(std::string_view bytes);
