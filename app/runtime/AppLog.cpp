/*
 * Sends one log line to the systemd journal with its priority, the "kestrava" identifier and the
 * category as a field, and writes it to stderr instead when the journal's socket is missing or the
 * send fails.
 */
#include "app/runtime/AppLog.hpp"

#include <cstdio>
#include <string>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace kestrava::app {
namespace {

// Without the journal's socket the journal drops a line and says it was sent.
bool journalThere() {
    return ::access("/run/systemd/journal/socket", F_OK) == 0;
}

// An out-of-range level value falls through the switch and is logged at LOG_ERR.
int priorityOf(AppLogLevel level) {
    switch (level) {
    case AppLogLevel::info:
        return LOG_INFO;
    case AppLogLevel::warning:
        return LOG_WARNING;
    case AppLogLevel::error:
        return LOG_ERR;
    }
    return LOG_ERR;
}

} // namespace

void appLog(AppLogLevel level, std::string_view category, std::string_view message) {
    // Copied into strings because a string_view need not end in a null, and both sinks format
    // through "%s" with c_str().
    const std::string text(message);
    const std::string component(category);
    if (!journalThere() || sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", priorityOf(level),
                                           "SYSLOG_IDENTIFIER=kestrava", "KESTRAVA_CATEGORY=%s",
                                           component.c_str(), nullptr) < 0) {
        std::fprintf(stderr, "kestrava [%s] %s\n", component.c_str(), text.c_str());
    }
}

} // namespace kestrava::app
