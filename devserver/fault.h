// Scripted misbehaviour of a path, for tests: another status, a delay, a dropped connection,
// or a spoilt body. The handler still runs (and the request is logged); the fault changes
// what goes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/http_message.h"

namespace devserver {

enum class BodyFault {
    kNone,
    kMalformedJson,  // the body cut to its first half
    kZeroByte,       // a zero byte and more bytes after the whole body
    kInvalidUtf8,    // bytes that are no UTF-8 inside the "msg" text (or at the end)
};

// A body sent piece by piece in place of the reply's: `bytes` filler bytes with their
// Content-Length, or (endless) filler without a length until the client goes; each piece
// after `gapMs` real milliseconds. For replies too large or too slow for the client.
struct StreamedBody {
    uint64_t bytes = 0;
    bool endless = false;
    uint32_t gapMs = 0;
    uint32_t pieceBytes = 16384;
};

struct Fault {
    std::optional<int> status;  // reply status instead of the handler's
    uint32_t delayMs = 0;       // wait before answering, in scaled milliseconds
    bool drop = false;          // close the connection without an answer (after the delay)
    BodyFault body = BodyFault::kNone;
    std::optional<std::string> rawBody;  // exact body bytes instead of the handler's
    std::optional<StreamedBody> stream;  // a streamed body instead of the handler's
    HeaderList headers;                  // added to the reply
    int times = -1;                      // requests it applies to; <= 0 until cleared
    std::string site;                    // "" = every site

    static Fault Status(int code) {
        Fault f;
        f.status = code;
        return f;
    }
    static Fault Delay(uint32_t ms) {
        Fault f;
        f.delayMs = ms;
        return f;
    }
    static Fault Drop() {
        Fault f;
        f.drop = true;
        return f;
    }
    static Fault Body(BodyFault kind) {
        Fault f;
        f.body = kind;
        return f;
    }
    static Fault Raw(std::string bytes) {
        Fault f;
        f.rawBody = std::move(bytes);
        return f;
    }
    // `bytes` filler bytes at once.
    static Fault Sized(uint64_t bytes) {
        Fault f;
        f.stream = StreamedBody{bytes, false, 0, 16384};
        return f;
    }
    // Filler without end, as fast as the client takes it.
    static Fault Endless() {
        Fault f;
        f.stream = StreamedBody{0, true, 0, 16384};
        return f;
    }
    // One filler byte every `gapMs` real milliseconds, `bytes` in all (0: without end).
    static Fault Trickle(uint32_t gapMs, uint64_t bytes = 0) {
        Fault f;
        f.stream = StreamedBody{bytes, bytes == 0, gapMs, 1};
        return f;
    }
};

// The bytes that sit after the zero byte of BodyFault::kZeroByte.
inline constexpr char kAfterZeroByte[] = "{\"after\":\"zero\"}";
// The bytes BodyFault::kInvalidUtf8 inserts.
inline constexpr char kInvalidUtf8Bytes[] = "\xC3\x28\xFF";

// Applies the body and status parts of a fault to a reply.
void ApplyFault(const Fault& fault, HttpReply* reply);

}  // namespace devserver
