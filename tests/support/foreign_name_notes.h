// Records what the platform tells of single-instance names another account made first, while
// it lives (it is the process's sink then; none afterwards).
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace testsupport {

class ForeignNameNotes {
public:
    using Note = std::pair<std::wstring, std::wstring>;  // the name, its owner

    ForeignNameNotes() {
        plat::SetForeignNameSink([this](const std::wstring& name, const std::wstring& owner) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_notes.emplace_back(name, owner);
        });
    }
    ~ForeignNameNotes() { plat::SetForeignNameSink(nullptr); }
    ForeignNameNotes(const ForeignNameNotes&) = delete;
    ForeignNameNotes& operator=(const ForeignNameNotes&) = delete;

    std::vector<Note> All() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_notes;
    }

    // The notes of one name, in the order told.
    std::vector<Note> Of(const std::wstring& name) const {
        std::vector<Note> found;
        for (const Note& note : All()) {
            if (note.first == name)
                found.push_back(note);
        }
        return found;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Note> m_notes;
};

}  // namespace testsupport
