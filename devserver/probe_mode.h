// How a probe responder answers, and the modes' names on the control site.
#pragma once

#include <optional>
#include <string>

namespace devserver {

enum class ProbeMode {
    kAnswer,      // every probe gets an answer
    kAnswerOnce,  // only the first probe
    kSilent,      // none
    kWrongPort,   // answers go out from another socket (another source port)
};

inline const char* ProbeModeName(ProbeMode mode) {
    switch (mode) {
        case ProbeMode::kAnswer:
            return "answer";
        case ProbeMode::kAnswerOnce:
            return "once";
        case ProbeMode::kSilent:
            return "silent";
        case ProbeMode::kWrongPort:
            return "wrong-port";
    }
    return "";
}

inline std::optional<ProbeMode> ProbeModeNamed(const std::string& name) {
    for (const ProbeMode mode :
         {ProbeMode::kAnswer, ProbeMode::kAnswerOnce, ProbeMode::kSilent, ProbeMode::kWrongPort}) {
        if (name == ProbeModeName(mode))
            return mode;
    }
    return std::nullopt;
}

}  // namespace devserver
