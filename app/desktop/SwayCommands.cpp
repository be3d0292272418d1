#include "app/desktop/SwayCommands.hpp"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace kestrava::app {
namespace {

using namespace std::chrono_literals;

// Sway answers at once; a sway that does not, in all, is as good as none.
constexpr auto answerLimit = 500ms;
// Far more than the results of the few commands the application sends.
constexpr uint32_t largestAnswer = 64 * 1024;
// Each message: the magic, the payload's length and its type, in the machine's own byte order.
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t runCommand = 0;
constexpr qsizetype headerSize = sizeof(magic) + 2 * sizeof(uint32_t);

QByteArray message(uint32_t type, const QByteArray& payload) {
    QByteArray bytes(magic, sizeof(magic));
    const uint32_t header[] = {uint32_t(payload.size()), type};
    bytes.append(reinterpret_cast<const char*>(header), sizeof(header));
    return bytes + payload;
}

// Reads exactly `size` bytes, by `deadline`.
std::optional<QByteArray> readExactly(QLocalSocket& socket, qsizetype size, const QDeadlineTimer& deadline) {
    QByteArray bytes;
    while (bytes.size() < size) {
        if (socket.bytesAvailable() == 0 &&
            (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))) {
            return std::nullopt;
        }
        bytes += socket.read(size - bytes.size());
    }
    return bytes;
}

} // namespace

std::optional<SwayCommands> SwayCommands::ofThisSession() {
    const QString socket = qEnvironmentVariable("SWAYSOCK");
    return socket.isEmpty() ? std::nullopt : std::optional(SwayCommands(socket));
}

bool SwayCommands::run(const QString& commands) const {
    // One limit for the whole exchange: the interface thread waits for it.
    const QDeadlineTimer deadline(answerLimit);
    QLocalSocket socket;
    socket.connectToServer(socket_);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        return false;
    }
    socket.write(message(runCommand, commands.toUtf8()));
    const auto header = readExactly(socket, headerSize, deadline);
    if (!header || !header->startsWith(QByteArray(magic, sizeof(magic)))) {
        return false;
    }
    uint32_t length = 0;
    std::memcpy(&length, header->constData() + sizeof(magic), sizeof(length));
    if (length > largestAnswer) {
        return false;
    }
    const auto payload = readExactly(socket, length, deadline);
    if (!payload) {
        return false;
    }
    // One result for each command run.
    const QJsonArray results = QJsonDocument::fromJson(*payload).array();
    return !results.isEmpty() && std::all_of(results.begin(), results.end(), [](const QJsonValue& result) {
        return result[u"success"].toBool();
    });
}

} // namespace kestrava::app
