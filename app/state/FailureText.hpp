#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace kestrava::app {

// A failure as the user reads it: our sentence for it, the system's own words, or both, each kept whole
// (the words to copy into a search); and, where the user can mend it with a command, that command, to copy
// and run.
struct FailureText {
    std::optional<QString> sentence;
    std::optional<QString> systemWords;
    std::optional<QString> command;

    // Our sentence alone.
    static FailureText ours(QString sentence) { return {std::move(sentence), std::nullopt, std::nullopt}; }
    // The system's words alone, where we have nothing to add to them.
    static FailureText systems(QString words) { return {std::nullopt, std::move(words), std::nullopt}; }

    bool operator==(const FailureText&) const = default;
};

} // namespace kestrava::app
