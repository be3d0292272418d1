#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace kestrava::app {

// Sway's own socket, on which it takes the commands of its configuration from the programs of its session.
class SwayCommands {
public:
    // The socket sway names to the programs it starts (`SWAYSOCK`); nothing where the session names none.
    static std::optional<SwayCommands> ofThisSession();

    explicit SwayCommands(QString socket) : socket_(std::move(socket)) {}

    // Runs `commands` (sway's own syntax) and waits a moment for the answer: whether sway ran them all.
    bool run(const QString& commands) const;

private:
    QString socket_;
};

} // namespace kestrava::app
