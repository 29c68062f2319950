/*
 * Reads the value of an update progress code following the header's table: record codes cast it to
 * UpdateProgress, text codes read it as a wide string or an SStringW, and other codes give null or
 * "".
 */
#include "ui/shell/view/update_progress_payload.h"

const UpdateProgress* UpdateProgressRecord(int code, intptr_t value) {
    switch (code) {
        case UPDATE_SINK_PROGRESS:
        case UPDATE_SINK_UNZIP:
        case UPDATE_SINK_VERIFY:
        case UPDATE_SINK_DONE:
            return reinterpret_cast<const UpdateProgress*>(value);
        default:
            return nullptr;
    }
}

SOUI::SStringW UpdateProgressText(int code, intptr_t value) {
    // A null value gives "" for every code, before any cast.
    if (!value)
        return SOUI::SStringW();
    switch (code) {
        case UPDATE_SINK_OPENED:
        case UPDATE_SINK_ERROR:
        case UPDATE_SINK_FAILED:
        case UPDATE_SINK_RETRY:
        case UPDATE_SINK_UNZIP_ERROR:
            return SOUI::SStringW(reinterpret_cast<const wchar_t*>(value));
        case UPDATE_SINK_VERIFY_ERROR:
        case UPDATE_SINK_LAUNCH_FAILED:
            // The SStringW is copied, so the result outlives the sender's frame.
            return *reinterpret_cast<const SOUI::SStringW*>(value);
        default:
            if (const UpdateProgress* record = UpdateProgressRecord(code, value))
                return record->text;
            return SOUI::SStringW();
    }
}
