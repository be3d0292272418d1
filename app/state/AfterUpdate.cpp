/*
 * Restarts the agent once per new application version. The last version dealt with is stored under
 * "lastSeenAppVersion" in Defaults. restartAgentIfAppUpdated compares against it, checks the agent
 * service's status through ServiceManager and awaits a restart. A failed restart is logged through
 * describe and turned into text for the user through appErrorOf and failureText. currentAppVersion
 * reads the version from the bundle's info.
 */
#include "app/state/AfterUpdate.hpp"

#include "agent-core/runtime/AgentEnvironment.hpp"
#include "app/runtime/AppLog.hpp"
#include "app/state/AppError.hpp"

namespace kestrava::app {
namespace {

constexpr const char* lastSeenKey = "lastSeenAppVersion";

// Log wording only: a system failure gives its own description, one of ours its kind's name, with
// the text added for registerFailed.
std::string describe(const ServiceFailure& failure) {
    if (const auto* platform = std::get_if<PlatformError>(&failure)) {
        return platform->description;
    }
    const auto& ours = std::get<ServiceManagerError>(failure);
    switch (ours.kind) {
    case ServiceManagerError::Kind::registerFailed:
        return "registerFailed: " + ours.text;
    case ServiceManagerError::Kind::agentDidNotStart:
        return "agentDidNotStart";
    case ServiceManagerError::Kind::requiresApproval:
        return "requiresApproval";
    }
    return {};
}

} // namespace

QCoro::Task<AfterUpdateRestart> restartAgentIfAppUpdated(std::string version,
                                                         std::shared_ptr<Defaults> defaults,
                                                         std::shared_ptr<ServiceManager> serviceManager) {
    // Already dealt with: no restart, no write, and `attempted` stays false.
    if (defaults->text(lastSeenKey) == version) {
        co_return AfterUpdateRestart{};
    }
    // A service that is not enabled has no running agent to replace, so the version is recorded
    // without any restart.
    if (serviceManager->agent().status() != ServiceStatus::enabled) {
        defaults->setText(lastSeenKey, version);
        co_return AfterUpdateRestart{};
    }
    const auto restarted = co_await serviceManager->restartAgent();
    if (restarted) {
        defaults->setText(lastSeenKey, version);
        co_return AfterUpdateRestart{true, std::nullopt};
    }
    appLog(AppLogLevel::error, "Updater",
           "helper restart after update to " + version + " failed: " + describe(restarted.error()));
    // The status is read again after the failed restart. Either way the result carries attempted
    // true, so the caller still refreshes.
    if (serviceManager->agent().status() == ServiceStatus::enabled) {
        defaults->setText(lastSeenKey, version);
    }
    co_return AfterUpdateRestart{true, failureText(appErrorOf(restarted.error()))};
}

std::string currentAppVersion() {
    return currentAppVersion(mainBundleInfo());
}

std::string currentAppVersion(const std::optional<json::Object>& info) {
    // A missing info object or key yields a null pointer here. A value that is not a string, such
    // as {"CFBundleVersion": 42}, falls through, and both cases give "0".
    if (const json::Value* version = info ? info->find("CFBundleVersion") : nullptr) {
        if (const std::string* text = version->asString()) {
            return *text;
        }
    }
    return "0";
}

} // namespace kestrava::app
