/*
 * Turns every failure the application knows into a FailureText. appErrorOf lifts a service failure
 * into AppError, and failureText dispatches through std::visit to the failureTextOf overload for
 * the held alternative. Link, service-manager and action failures get a fixed sentence of ours
 * from uiText. A PlatformError keeps its own description, adds a sentence for a known cause, and
 * carries the unmask command when the unit is masked.
 */
#include "app/state/AppError.hpp"

#include "app/runtime/UiText.hpp"
#include "app/system/SystemdUserUnit.hpp"

#include <optional>

namespace kestrava::app {
namespace {

// The fallback after the switch covers an out-of-range kind with the same words as
// agentDidNotStart.
QString messageOf(const ServiceManagerError& error) {
    switch (error.kind) {
    case ServiceManagerError::Kind::agentDidNotStart:
        return uiText("Agent không khởi động lại được");
    case ServiceManagerError::Kind::requiresApproval:
        return uiText("Cần duyệt trong Login Items");
    case ServiceManagerError::Kind::registerFailed:
        return uiText("Không bật lại được agent — bấm “Bật agent”");
    }
    return uiText("Agent không khởi động lại được");
}

// The common causes in our words; any other in the system's alone.
std::optional<QString> sentenceFor(PlatformError::Cause cause) {
    switch (cause) {
    case PlatformError::Cause::unnamed:
        return std::nullopt;
    case PlatformError::Cause::noSessionBus:
        return uiText("Phiên đăng nhập này không có bus phiên (D-Bus) để gọi trình quản lý dịch vụ");
    case PlatformError::Cause::noServiceManager:
        return uiText("Phiên đăng nhập này không có trình quản lý dịch vụ của người dùng (systemd --user)");
    case PlatformError::Cause::accessDenied:
        return uiText("Hệ thống từ chối: không đủ quyền");
    case PlatformError::Cause::unitNotFound:
        return uiText("Trình quản lý dịch vụ không tìm thấy dịch vụ của agent");
    case PlatformError::Cause::unitLoadFailed:
        return uiText("Trình quản lý dịch vụ không nạp được tệp dịch vụ của agent");
    case PlatformError::Cause::unitMasked:
        return uiText("Dịch vụ agent đang bị chặn. Chạy lệnh này để bỏ chặn:");
    case PlatformError::Cause::badUnitSetting:
        return uiText("Tệp dịch vụ của agent có thiết lập không hợp lệ");
    case PlatformError::Cause::timedOut:
        return uiText("Trình quản lý dịch vụ không phản hồi kịp");
    }
    return std::nullopt;
}

// The system's description is always kept, so a known cause shows our sentence and the system's
// words side by side. For example, unitMasked yields the sentence, the description and the unmask
// command, while timedOut yields only the first two.
FailureText failureTextOf(const PlatformError& error) {
    // Only the user can lift a block; the command that does it goes with the words.
    const bool masked = error.cause == PlatformError::Cause::unitMasked;
    return {
        .sentence = sentenceFor(error.cause),
        .systemWords = QString::fromStdString(error.description),
        .command =
            masked ? std::optional(QString::fromStdString(SystemdUserUnit::unmaskCommand())) : std::nullopt,
    };
}

// Only the error's kind matters here; message() chooses the words.
FailureText failureTextOf(const AgentClientError& error) {
    return FailureText::ours(message(error));
}

FailureText failureTextOf(const ServiceManagerError& error) {
    return FailureText::ours(messageOf(error));
}

// Taken by value since it is a plain enum. An out-of-range value yields a FailureText with all
// three parts empty.
FailureText failureTextOf(ActionFailure failure) {
    switch (failure) {
    case ActionFailure::reregisterRefused:
        return FailureText::ours(uiText("Không đăng ký lại được: vẫn còn iPhone đã ghép"));
    case ActionFailure::revokeRefused:
        return FailureText::ours(uiText("Không gỡ được iPhone — thử lại"));
    }
    return {};
}

} // namespace

// Each alternative a ServiceFailure holds (PlatformError or ServiceManagerError) is also an
// AppError alternative, so the visit is a plain conversion.
AppError appErrorOf(const ServiceFailure& failure) {
    return std::visit([](const auto& reason) { return AppError(reason); }, failure);
}

// Overload resolution on the held alternative's type picks the failureTextOf to call, so a new
// AppError alternative needs a matching overload.
FailureText failureText(const AppError& error) {
    return std::visit([](const auto& failure) { return failureTextOf(failure); }, error);
}

// unavailable and connection share one sentence, and the fallback for an out-of-range kind uses it
// too.
QString message(const AgentClientError& error) {
    switch (error.kind) {
    case AgentClientError::Kind::timeout:
        return uiText("Agent không phản hồi");
    case AgentClientError::Kind::unavailable:
    case AgentClientError::Kind::connection:
        return uiText("Không kết nối được agent");
    case AgentClientError::Kind::badReply:
        return uiText("Phản hồi từ agent không hợp lệ");
    }
    return uiText("Không kết nối được agent");
}

} // namespace kestrava::app
