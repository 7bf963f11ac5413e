// Test support: the names of targets and packages, in the order given, for comparing with a list.
#pragma once

#include "index/model/model.h"

#include <string>
#include <vector>

namespace orvanta::testing {

inline std::vector<std::string> names(const std::vector<Target*>& targets) {
    std::vector<std::string> out;
    for (const Target* target : targets)
        out.push_back(target->name().value_or("-"));
    return out;
}

inline std::vector<std::string> names(const std::vector<Package*>& packages) {
    std::vector<std::string> out;
    for (const Package* package : packages)
        out.push_back(package->name().value_or("-"));
    return out;
}

} // namespace orvanta::testing
