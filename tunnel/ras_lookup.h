// Looks among the machine's active RAS connections for one whose entry name contains a text
// (case-sensitive), with the RAS enumeration protocol: a one-record probe that steps down the
// record sizes the system may know (plat::kRasConnSizes, those of this build's architecture),
// a size query without a buffer and with no room, and on 603 the enumeration of every record.
#pragma once

#include <string>

#include "platform/ras.h"
#include "platform/types.h"

struct RasLookup {
    enum class Outcome {
        kFound,            // a connection's entry name contains the text
        kNotFound,         // listed and none matched, the listing failed, or no connection
        kOtherSingle,      // the size query did not ask for room and the one connection
                           // the probe saw is not a match
        kSizeQueryFailed,  // the size query failed while several connections exist
    };

    Outcome outcome = Outcome::kNotFound;
    std::wstring entryName;     // of the match
    plat::HRASCONN handle = 0;  // of the match
    plat::DWORD error = 0;      // result of the size query (kSizeQueryFailed)
};

RasLookup FindRasConnection(const std::wstring& text);
