#include "app/runtime/UiText.hpp"
#include "app/state/AppError.hpp"
#include "app/system/BusSystemdUserManager.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/Started.hpp"
#include "tests/support/PrivateSessionBus.hpp"

#include <gtest/gtest.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <map>
#include <tuple>

namespace kestrava {
namespace {

using app::PlatformError;
using Answer = std::optional<PlatformError>;

// systemd's Manager as the test plays it: it notes every call as "StartUnit(ss) kestrava-agent.service
// replace" and answers with the error set for its method (name, message), or an empty reply.
class FakeManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override {
        QString heard = call.interface() + "." + call.member() + "(" + call.signature() + ")";
        for (const QVariant& argument : call.arguments()) {
            const bool list = argument.typeId() == QMetaType::QStringList;
            heard += " " + (list ? "[" + argument.toStringList().join(",") + "]" : argument.toString());
        }
        calls.push_back(heard.toStdString());
        const auto error = errors.find(call.member());
        connection.send(error == errors.end()
                            ? call.createReply()
                            : call.createErrorReply(error->second.first, error->second.second));
        return true;
    }

    std::map<QString, std::pair<QString, QString>> errors;
    std::vector<std::string> calls;
};

class BusSystemdUserManagerTest : public testing::Test {
protected:
    BusSystemdUserManagerTest() { test::ensureQtApplication(); }
    ~BusSystemdUserManagerTest() override {
        for (const QString& name : {managerSide, clientSide, QStringLiteral("nowhere")}) {
            QDBusConnection::disconnectFromBus(name);
        }
    }

    // The fake on a connection of its own, under systemd's name.
    void serveManager() {
        QDBusConnection connection = connect(managerSide);
        ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/systemd1", &manager));
        ASSERT_TRUE(connection.registerService("org.freedesktop.systemd1"));
    }
    QDBusConnection connect(const QString& name) {
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
    }

    static Answer answerOf(app::SystemdUserManager::Answer call) {
        const test::Started<Answer> started(std::move(call));
        EXPECT_TRUE(test::runQtUntil([&] { return started.done(); }));
        return started.done() ? started.result() : Answer{PlatformError{"no answer"}};
    }

    const QString managerSide = "systemd-manager", clientSide = "systemd-manager-client";
    test::PrivateSessionBus bus;
    FakeManager manager;
};

// Each method reaches systemd's Manager with the arguments systemctl would send.
TEST_F(BusSystemdUserManagerTest, CallsArriveAsSent) {
    serveManager();
    app::BusSystemdUserManager client(connect(clientSide));
    EXPECT_EQ(answerOf(client.enableUnitFiles("kestrava-agent.service")), std::nullopt);
    EXPECT_EQ(answerOf(client.reload()), std::nullopt);
    EXPECT_EQ(answerOf(client.startUnit("kestrava-agent.service")), std::nullopt);
    EXPECT_EQ(answerOf(client.stopUnit("kestrava-agent.service")), std::nullopt);
    EXPECT_EQ(answerOf(client.disableUnitFiles("kestrava-agent.service")), std::nullopt);
    const std::string prefix = "org.freedesktop.systemd1.Manager.";
    EXPECT_EQ(manager.calls, (std::vector<std::string>{
                                 prefix + "EnableUnitFiles(asbb) [kestrava-agent.service] false false",
                                 prefix + "Reload()",
                                 prefix + "StartUnit(ss) kestrava-agent.service replace",
                                 prefix + "StopUnit(ss) kestrava-agent.service replace",
                                 prefix + "DisableUnitFiles(asb) [kestrava-agent.service] false",
                             }));
}

// A D-Bus error comes back as its message, or its name when it has none: the bus's own when nobody serves
// systemd's name (where the bus would start it, that start fails), the Manager's after. No bus at all is an
// error too. The user reads the cause in Vietnamese, told by the error's name, and the system's words
// apart and whole, for a search; a cause without a sentence shows the words alone, and a blocked unit
// comes with the command that lifts the block.
TEST_F(BusSystemdUserManagerTest, FailuresReadAsTheirCauseAndTheSystemsWords) {
    using app::FailureText;
    const auto told = [](const Answer& answer) { return answer ? app::failureText(*answer) : FailureText{}; };
    const auto inWords = [](const char* sentence, const QString& words) {
        return FailureText{app::uiText(sentence), words, std::nullopt};
    };
    const char* noManager =
        "Phiên đăng nhập này không có trình quản lý dịch vụ của người dùng (systemd --user)";
    app::BusSystemdUserManager client(connect(clientSide));
    const Answer unserved = answerOf(client.enableUnitFiles("kestrava-agent.service"));
    ASSERT_TRUE(unserved);
    EXPECT_NE(unserved->description.find("org.freedesktop.systemd1"), std::string::npos);
    EXPECT_EQ(told(unserved), inWords(noManager, QString::fromStdString(unserved->description)));

    serveManager();
    const char* denied = "Hệ thống từ chối: không đủ quyền";
    const char* notFound = "Trình quản lý dịch vụ không tìm thấy dịch vụ của agent";
    const char* late = "Trình quản lý dịch vụ không phản hồi kịp";
    const QString masked = "Unit file kestrava-agent.service is masked.";
    const QString jobFailed =
        "Job for kestrava-agent.service failed.\nSee \"journalctl --user -xe\" for details.";
    const std::vector<std::tuple<QString, QString, FailureText>> table{
        {"org.freedesktop.DBus.Error.ServiceUnknown",
         "The name org.freedesktop.systemd1 was not provided by any .service files",
         inWords(noManager, "The name org.freedesktop.systemd1 was not provided by any .service files")},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited",
         "Process org.freedesktop.systemd1 exited with status 1",
         inWords(noManager, "Process org.freedesktop.systemd1 exited with status 1")},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "Could not get owner of name",
         inWords(noManager, "Could not get owner of name")},
        {"org.freedesktop.DBus.Error.AccessDenied", "Access denied", inWords(denied, "Access denied")},
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
         "Interactive authentication required.", inWords(denied, "Interactive authentication required.")},
        {"org.freedesktop.systemd1.NoSuchUnit", "Unit kestrava-agent.service not found.",
         inWords(notFound, "Unit kestrava-agent.service not found.")},
        {"org.freedesktop.systemd1.NoSuchUnit", "", inWords(notFound, "org.freedesktop.systemd1.NoSuchUnit")},
        {"org.freedesktop.systemd1.LoadFailed", "Unit kestrava-agent.service failed to load properly.",
         inWords("Trình quản lý dịch vụ không nạp được tệp dịch vụ của agent",
                 "Unit kestrava-agent.service failed to load properly.")},
        {"org.freedesktop.systemd1.UnitMasked", masked,
         FailureText{app::uiText("Dịch vụ agent đang bị chặn. Chạy lệnh này để bỏ chặn:"), masked,
                     "systemctl --user unmask kestrava-agent.service"}},
        {"org.freedesktop.systemd1.BadUnitSetting", "Unit kestrava-agent.service has a bad setting.",
         inWords("Tệp dịch vụ của agent có thiết lập không hợp lệ",
                 "Unit kestrava-agent.service has a bad setting.")},
        {"org.freedesktop.DBus.Error.NoReply", "Did not receive a reply.",
         inWords(late, "Did not receive a reply.")},
        {"org.freedesktop.DBus.Error.Timeout", "Connection timed out", inWords(late, "Connection timed out")},
        {"org.freedesktop.DBus.Error.TimedOut", "Timed out", inWords(late, "Timed out")},
        {"org.freedesktop.DBus.Error.Failed", "Operation failed", FailureText::systems("Operation failed")},
        // Several lines of the system's are its words, whole, never a sentence of ours.
        {"org.freedesktop.DBus.Error.Failed", jobFailed, FailureText::systems(jobFailed)},
        {"org.freedesktop.systemd1.NoSuchUnit", jobFailed, inWords(notFound, jobFailed)},
    };
    for (const auto& [name, words, expected] : table) {
        SCOPED_TRACE(name.toStdString() + ": " + words.toStdString());
        manager.errors = {{"StartUnit", {name, words}}};
        const Answer failed = answerOf(client.startUnit("kestrava-agent.service"));
        ASSERT_TRUE(failed);
        EXPECT_EQ(told(failed), expected);
    }

    // Without a session bus there is no reaching any service manager: told as such.
    app::BusSystemdUserManager unconnected(
        QDBusConnection::connectToBus("unix:path=/nonexistent", "nowhere"));
    const Answer noBus = answerOf(unconnected.reload());
    ASSERT_TRUE(noBus);
    EXPECT_EQ(told(noBus),
              inWords("Phiên đăng nhập này không có bus phiên (D-Bus) để gọi trình quản lý dịch vụ",
                      QString::fromStdString(noBus->description)));
}

} // namespace
} // namespace kestrava
