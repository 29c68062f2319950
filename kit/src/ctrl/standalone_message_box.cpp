/*
 * Serves message boxes shown without a host window. Each Show call logs the caption and text, then
 * answers in one of three ways: from the oldest queued answer, else from the installed presenter,
 * else with a default. All state lives in one function-local static guarded by `mutex`, while
 * `showing` keeps a second Show waiting until the first returns. QueueAnswer feeds answers in
 * first-in, first-out order, and ClearLog drops both the log and any answers not used yet.
 */
#include <deque>
#include <mutex>

#include "kit/smessage_box.h"

namespace SOUI {

namespace {

struct StandaloneState {
    std::mutex mutex;
    std::mutex showing;  // one standalone box at a time
    SStandaloneMessageBoxPresenter presenter;
    std::deque<SStandaloneMessageBoxes::Answer> answers;
    std::vector<std::pair<SStringW, SStringW>> log;
};

StandaloneState& State() {
    static StandaloneState state;
    return state;
}

}  // namespace

void SStandaloneMessageBoxes::SetPresenter(SStandaloneMessageBoxPresenter presenter) {
    StandaloneState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.presenter = std::move(presenter);
}

// The presenter and answer are copied out under the state mutex and called after it is released,
// so a presenter that queues answers or reads the log does not block on that mutex.
int SStandaloneMessageBoxes::Show(const SStringW& text, const SStringW& caption, UINT type) {
    StandaloneState& st = State();
    std::lock_guard<std::mutex> one(st.showing);
    Answer answer;
    SStandaloneMessageBoxPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.log.emplace_back(caption, text);
        if (!st.answers.empty()) {
            answer = std::move(st.answers.front());
            st.answers.pop_front();
        }
        presenter = st.presenter;
    }
    if (answer)
        return answer(text, caption);
    // A presenter returning 0 counts as no answer and falls through to the default.
    if (presenter)
        if (const int id = presenter(text, caption, type))
            return id;
    // A plain MB_OK box gets IDOK; any other button set, e.g. MB_YESNO, gets IDCANCEL.
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

void SStandaloneMessageBoxes::QueueAnswer(Answer answer) {
    StandaloneState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.answers.push_back(std::move(answer));
}

std::vector<std::pair<SStringW, SStringW>> SStandaloneMessageBoxes::Log() {
    StandaloneState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.log;
}

void SStandaloneMessageBoxes::ClearLog() {
    StandaloneState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.log.clear();
    st.answers.clear();
}

}  // namespace SOUI
