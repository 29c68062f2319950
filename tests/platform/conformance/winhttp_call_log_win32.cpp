/*
 * Records the test program's WinHTTP calls by rewriting the executable's import slots for
 * winhttp.dll so they point at the StandIn functions, each of which calls the real function
 * through the address saved in g_originals. The StandIn functions report to one process-wide
 * Record. Opening calls register the handle they return. Other calls wrap the real call in a Use,
 * so the handle's running count covers it. WinHttpCloseHandle checks the owner thread and the
 * running count before marking the handle closed. WinHttpCallLog's constructor clears the Record,
 * points the imports and turns recording on; its destructor turns recording off before pointing
 * the imports back.
 */
#ifdef _WIN32
#include "tests/platform/conformance/winhttp_call_log_win32.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace conformance {
namespace {

// State kept per handle value in Record::handles; an entry stays after close with open false, so a
// later call on that value is reported instead of being treated as unknown.
struct HandleState {
    DWORD owner = 0;  // the thread that opened it
    bool open = false;
    bool session = false;
    int running = 0;  // calls on it in progress
    // Name of the latest call begun on the handle, quoted when a close comes during a running
    // call; only string literals are stored, so the pointer stays valid.
    const char* call = "";
};

// The record of every log; never destroyed (a stand-in may still run on a thread left over).
struct Record {
    // Read without the lock at the top of each hook, so a log that is off takes no lock.
    std::atomic<bool> on{false};
    std::mutex lock;
    std::map<HINTERNET, HandleState> handles;
    std::vector<std::string> faults;
    // Option and value pairs from successful WinHttpSetOption calls on session handles, in call
    // order, with duplicates kept.
    std::vector<std::pair<DWORD, DWORD>> sessionOptions;
    // Counts every recorded open, including a handle value that WinHTTP gives out again.
    int opened = 0;

    // Callers hold lock; the call name and the description are joined with no separator, so each
    // description starts with a space.
    void Fault(const char* call, const char* what) { faults.push_back(std::string(call) + what); }

    void Opened(HINTERNET handle, bool isSession) {
        // A failed open returns null and is not recorded, so opened counts only handles that
        // exist.
        if (!on || !handle)
            return;
        std::lock_guard<std::mutex> hold(lock);
        // operator[] inserts a new entry or reuses the entry of a closed handle whose value came
        // back; the reset clears its old owner and running count.
        HandleState& state = handles[handle];
        state = HandleState{};
        state.owner = ::GetCurrentThreadId();
        state.open = true;
        state.session = isSession;
        ++opened;
    }

    void Begin(HINTERNET handle, const char* call) {
        if (!on)
            return;
        std::lock_guard<std::mutex> hold(lock);
        const auto found = handles.find(handle);
        // A call on an unknown or closed handle is a fault and does not count as running.
        if (found == handles.end() || !found->second.open) {
            Fault(call, " on a handle that is not open");
            return;
        }
        ++found->second.running;
        // Only the latest name is kept, so with overlapping calls the fault text names the later
        // one.
        found->second.call = call;
    }

    void End(HINTERNET handle) {
        if (!on)
            return;
        std::lock_guard<std::mutex> hold(lock);
        const auto found = handles.find(handle);
        // Decrements only while above zero, so the count never goes negative.
        if (found != handles.end() && found->second.running > 0)
            --found->second.running;
    }

    void Closing(HINTERNET handle) {
        if (!on)
            return;
        std::lock_guard<std::mutex> hold(lock);
        const auto found = handles.find(handle);
        if (found == handles.end() || !found->second.open) {
            Fault("WinHttpCloseHandle", " on a handle that is not open");
            return;
        }
        HandleState& state = found->second;
        // Each broken rule adds its own fault, so one close can report both the wrong thread and a
        // running call.
        if (state.owner != ::GetCurrentThreadId())
            Fault("WinHttpCloseHandle", " from another thread than the one that opened the handle");
        if (state.running > 0)
            Fault("WinHttpCloseHandle", (std::string(" while ") + state.call + " runs").c_str());
        // The handle is marked closed even after a fault, so any later call on this value is
        // reported as on a handle that is not open.
        state.open = false;
    }

    void SessionOption(HINTERNET handle, DWORD option, const void* value, DWORD length) {
        // Only DWORD-sized values are recorded; a null value or another length is ignored.
        if (!on || !value || length != sizeof(DWORD))
            return;
        std::lock_guard<std::mutex> hold(lock);
        const auto found = handles.find(handle);
        // Only handles registered by StandInOpen are sessions; options set on connection or
        // request handles are not kept.
        if (found != handles.end() && found->second.session) {
            DWORD v = 0;
            // memcpy reads the caller's buffer without assuming DWORD alignment.
            std::memcpy(&v, value, sizeof(v));
            sessionOptions.emplace_back(option, v);
        }
    }
};

Record& TheRecord() {
    // Built once on first use, even when threads race for it, and never deleted.
    static Record* const record = new Record;
    return *record;
}

// The imports' own addresses, taken when the stand-ins go in.
struct Originals {
    // Each field is filled from the import slot just before PointImports(true) overwrites it, and
    // is written back by PointImports(false).
    ULONGLONG open = 0, connect = 0, openRequest = 0, closeHandle = 0, setOption = 0,
              queryOption = 0, setTimeouts = 0, setStatusCallback = 0, addRequestHeaders = 0,
              sendRequest = 0, receiveResponse = 0, queryHeaders = 0, queryDataAvailable = 0,
              readData = 0;
};
Originals g_originals;

template <typename Function>
Function Original(ULONGLONG address) {
    // Turns a saved slot value back into a callable pointer; the decltype of the winhttp.h
    // declaration supplies the signature.
    return reinterpret_cast<Function>(address);
}

// One call on a handle, from its start to its return.
class Use {
public:
    // Begin runs before the real call and End runs in the destructor, so the handle counts as
    // running for exactly the span of the call.
    Use(HINTERNET handle, const char* call) : m_handle(handle) { TheRecord().Begin(handle, call); }
    ~Use() { TheRecord().End(m_handle); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    HINTERNET m_handle;
};

// WinHttpOpen takes no handle, so no Use wraps it; the returned handle is registered as a session.
HINTERNET WINAPI StandInOpen(LPCWSTR agent, DWORD access, LPCWSTR proxy, LPCWSTR bypass,
                             DWORD flags) {
    HINTERNET session =
        Original<decltype(&::WinHttpOpen)>(g_originals.open)(agent, access, proxy, bypass, flags);
    TheRecord().Opened(session, true);
    return session;
}

HINTERNET WINAPI StandInConnect(HINTERNET session, LPCWSTR server, INTERNET_PORT port,
                                DWORD reserved) {
    HINTERNET connection = nullptr;
    {
        // The inner block ends the Use before the new connection is registered, so the session's
        // running count covers only the real call.
        const Use use(session, "WinHttpConnect");
        connection = Original<decltype(&::WinHttpConnect)>(g_originals.connect)(session, server,
                                                                                port, reserved);
    }
    TheRecord().Opened(connection, false);
    return connection;
}

HINTERNET WINAPI StandInOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR object,
                                    LPCWSTR version, LPCWSTR referrer, LPCWSTR* types,
                                    DWORD flags) {
    HINTERNET request = nullptr;
    {
        const Use use(connection, "WinHttpOpenRequest");
        request = Original<decltype(&::WinHttpOpenRequest)>(g_originals.openRequest)(
            connection, verb, object, version, referrer, types, flags);
    }
    TheRecord().Opened(request, false);
    return request;
}

// The check runs while the handle is still recorded open, and the real close runs even when a
// fault is recorded.
BOOL WINAPI StandInCloseHandle(HINTERNET handle) {
    TheRecord().Closing(handle);
    return Original<decltype(&::WinHttpCloseHandle)>(g_originals.closeHandle)(handle);
}

BOOL WINAPI StandInSetOption(HINTERNET handle, DWORD option, LPVOID value, DWORD length) {
    const Use use(handle, "WinHttpSetOption");
    const BOOL done = Original<decltype(&::WinHttpSetOption)>(g_originals.setOption)(handle, option,
                                                                                     value, length);
    // A value is recorded only after the real call accepted it, so rejected options never appear
    // in SessionOptions.
    if (done)
        TheRecord().SessionOption(handle, option, value, length);
    return done;
}

BOOL WINAPI StandInQueryOption(HINTERNET handle, DWORD option, LPVOID value, LPDWORD length) {
    const Use use(handle, "WinHttpQueryOption");
    return Original<decltype(&::WinHttpQueryOption)>(g_originals.queryOption)(handle, option, value,
                                                                              length);
}

BOOL WINAPI StandInSetTimeouts(HINTERNET handle, int resolve, int connect, int send, int receive) {
    const Use use(handle, "WinHttpSetTimeouts");
    return Original<decltype(&::WinHttpSetTimeouts)>(g_originals.setTimeouts)(
        handle, resolve, connect, send, receive);
}

WINHTTP_STATUS_CALLBACK WINAPI StandInSetStatusCallback(HINTERNET handle,
                                                        WINHTTP_STATUS_CALLBACK callback,
                                                        DWORD flags, DWORD_PTR reserved) {
    const Use use(handle, "WinHttpSetStatusCallback");
    return Original<decltype(&::WinHttpSetStatusCallback)>(g_originals.setStatusCallback)(
        handle, callback, flags, reserved);
}

BOOL WINAPI StandInAddRequestHeaders(HINTERNET request, LPCWSTR headers, DWORD length,
                                     DWORD modifiers) {
    const Use use(request, "WinHttpAddRequestHeaders");
    return Original<decltype(&::WinHttpAddRequestHeaders)>(g_originals.addRequestHeaders)(
        request, headers, length, modifiers);
}

BOOL WINAPI StandInSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                               LPVOID optional, DWORD optionalLength, DWORD totalLength,
                               DWORD_PTR context) {
    const Use use(request, "WinHttpSendRequest");
    return Original<decltype(&::WinHttpSendRequest)>(g_originals.sendRequest)(
        request, headers, headersLength, optional, optionalLength, totalLength, context);
}

BOOL WINAPI StandInReceiveResponse(HINTERNET request, LPVOID reserved) {
    const Use use(request, "WinHttpReceiveResponse");
    return Original<decltype(&::WinHttpReceiveResponse)>(g_originals.receiveResponse)(request,
                                                                                      reserved);
}

BOOL WINAPI StandInQueryHeaders(HINTERNET request, DWORD level, LPCWSTR name, LPVOID buffer,
                                LPDWORD length, LPDWORD index) {
    const Use use(request, "WinHttpQueryHeaders");
    return Original<decltype(&::WinHttpQueryHeaders)>(g_originals.queryHeaders)(
        request, level, name, buffer, length, index);
}

BOOL WINAPI StandInQueryDataAvailable(HINTERNET request, LPDWORD available) {
    const Use use(request, "WinHttpQueryDataAvailable");
    return Original<decltype(&::WinHttpQueryDataAvailable)>(g_originals.queryDataAvailable)(
        request, available);
}

BOOL WINAPI StandInReadData(HINTERNET request, LPVOID buffer, DWORD size, LPDWORD read) {
    const Use use(request, "WinHttpReadData");
    return Original<decltype(&::WinHttpReadData)>(g_originals.readData)(request, buffer, size,
                                                                        read);
}

struct StandIn {
    const char* name;
    ULONGLONG address;
    ULONGLONG* original;
};

// Builds 14 entries on each call; matching is by import name, so their order does not matter.
std::vector<StandIn> StandIns() {
    const auto at = [](auto function) { return reinterpret_cast<ULONGLONG>(function); };
    Originals& o = g_originals;
    return {
        {"WinHttpOpen", at(&StandInOpen), &o.open},
        {"WinHttpConnect", at(&StandInConnect), &o.connect},
        {"WinHttpOpenRequest", at(&StandInOpenRequest), &o.openRequest},
        {"WinHttpCloseHandle", at(&StandInCloseHandle), &o.closeHandle},
        {"WinHttpSetOption", at(&StandInSetOption), &o.setOption},
        {"WinHttpQueryOption", at(&StandInQueryOption), &o.queryOption},
        {"WinHttpSetTimeouts", at(&StandInSetTimeouts), &o.setTimeouts},
        {"WinHttpSetStatusCallback", at(&StandInSetStatusCallback), &o.setStatusCallback},
        {"WinHttpAddRequestHeaders", at(&StandInAddRequestHeaders), &o.addRequestHeaders},
        {"WinHttpSendRequest", at(&StandInSendRequest), &o.sendRequest},
        {"WinHttpReceiveResponse", at(&StandInReceiveResponse), &o.receiveResponse},
        {"WinHttpQueryHeaders", at(&StandInQueryHeaders), &o.queryHeaders},
        {"WinHttpQueryDataAvailable", at(&StandInQueryDataAvailable), &o.queryDataAvailable},
        {"WinHttpReadData", at(&StandInReadData), &o.readData},
    };
}

// Points the program's imports of winhttp.dll at the stand-ins, or back at the originals; the
// number of imports changed.
int PointImports(bool atStandIns) {
    // The module handle for null is the executable's own base, so imports of the DLLs it loads
    // stay untouched.
    auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // An image without an import directory changes nothing and returns zero.
    if (imports.VirtualAddress == 0)
        return 0;
    const std::vector<StandIn> standIns = StandIns();
    int changed = 0;
    for (auto* dll =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name != 0; ++dll) {
        // The DLL name compares case-insensitively; a descriptor without a name table is skipped,
        // since names are read from OriginalFirstThunk while FirstThunk holds the slots.
        if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "winhttp.dll") != 0 ||
            dll->OriginalFirstThunk == 0)
            continue;
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        // The name table and the slot table run in parallel, one entry per import, ending at a
        // zero entry.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // Imports by ordinal carry no name to match and are left as they are.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const StandIn& standIn : standIns) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), standIn.name) != 0)
                    continue;
                // The real address is saved before its slot is overwritten, so a StandIn can call
                // through and the destructor can restore it.
                if (atStandIns)
                    *standIn.original = slots->u1.Function;
                DWORD protection = 0;
                // The slot is made writable only for the write; a slot that cannot be made
                // writable stays as it is and is not counted.
                if (!::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function),
                                      PAGE_READWRITE, &protection))
                    break;
                slots->u1.Function = atStandIns ? standIn.address : *standIn.original;
                ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection,
                                 &protection);
                ++changed;
                break;
            }
        }
    }
    return changed;
}

}  // namespace

WinHttpCallLog::WinHttpCallLog() {
    Record& record = TheRecord();
    {
        std::lock_guard<std::mutex> hold(record.lock);
        record.handles.clear();
        record.faults.clear();
        record.sessionOptions.clear();
        record.opened = 0;
    }
    // Recording needs all 14 imports pointed; an executable importing 13 of them gives 13, so
    // Recording() is false, though those 13 slots stay pointed until the destructor.
    m_recording = PointImports(true) == static_cast<int>(StandIns().size());
    record.on = m_recording;
}

WinHttpCallLog::~WinHttpCallLog() {
    // Recording stops before the slots are restored, so calls still inside a StandIn meanwhile add
    // nothing.
    TheRecord().on = false;
    PointImports(false);
}

std::vector<std::string> WinHttpCallLog::Faults() const {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.faults;
}

int WinHttpCallLog::Opened() const {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.opened;
}

// Counts the entries still marked open; a handle value reopened after a close counts once.
int WinHttpCallLog::StillOpen() const {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    int open = 0;
    for (const auto& [handle, state] : record.handles)
        open += state.open ? 1 : 0;
    return open;
}

std::vector<DWORD> WinHttpCallLog::SessionOptions(DWORD option) const {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    std::vector<DWORD> values;
    // Values come in the order set; each call with the same option adds one value.
    for (const auto& [which, value] : record.sessionOptions) {
        if (which == option)
            values.push_back(value);
    }
    return values;
}

}  // namespace conformance
#endif
