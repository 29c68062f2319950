#include "service/sub_string.h"

SOUI::SStringW SubStringBetween(const SOUI::SStringW& text, const SOUI::SStringW& start,
                                const SOUI::SStringW& end, bool keepStart, bool keepEnd) {
    if (text.IsEmpty()) {
        return SOUI::SStringW();
    }
    const auto& whole = text.str();
    const std::size_t startAt = whole.find(start.str());
    if (startAt == std::wstring::npos) {
        return SOUI::SStringW();
    }
    // The end text is looked for from one character past the start text, so the field holds
    // at least that character.
    const std::size_t fieldAt = startAt + start.str().size();
    const std::size_t endAt = whole.find(end.str(), fieldAt + 1);
    if (endAt == std::wstring::npos) {
        return SOUI::SStringW();
    }
    const std::size_t first = keepStart ? startAt : fieldAt;
    const std::size_t last = keepEnd ? endAt + end.str().size() : endAt;
    return SOUI::SStringW(whole.substr(first, last - first));
}
