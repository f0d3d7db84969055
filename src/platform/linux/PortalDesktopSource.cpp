#include "platform/linux/PortalDesktopSource.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace glimmer {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The path of the Request object the portal makes for a call from this connection with token,
// known before the call so that the answer cannot come before the connection listens for it.
QString RequestPathFor(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);  // ":1.42" becomes "1_42"
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool InFolder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() &&
           QFileInfo(path).canonicalFilePath().startsWith(canonical + QLatin1Char('/'));
}

}  // namespace

// /tmp besides this run's temporary folder: the portal's back end has its own environment, and
// the wlroots one writes every screenshot to /tmp/out.png, readable by every user. Only a file of
// this user's goes: the portal writes as the user.
bool IsPortalLeftover(const QString& path) {
    const QFileInfo file(path);
    return file.isFile() && file.ownerId() == ::getuid() &&
           (InFolder(path, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)) ||
            InFolder(path, QDir::tempPath()) || InFolder(path, QStringLiteral("/tmp")));
}

void PortalDesktopSource::Request(std::function<void(QImage)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (Pending || !bus.isConnected()) {
        answer({});
        return;
    }
    Pending = std::move(answer);
    const QString token = QStringLiteral("glimmer%1").arg(++Requests);
    Listen(RequestPathFor(bus, token));
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            Finish({});  // no portal, or none that takes screenshots
        } else if (const QString path = reply.value().path(); path != RequestPath) {
            Listen(path);  // a portal older than handle tokens names its own Request object
        }
    });
}

void PortalDesktopSource::Listen(const QString& requestPath) {
    StopListening();
    RequestPath = requestPath;
    QDBusConnection::sessionBus().connect(PortalService, RequestPath, RequestInterface,
                                          QStringLiteral("Response"), this,
                                          SLOT(Answered(uint, QVariantMap)));
}

void PortalDesktopSource::StopListening() {
    if (!RequestPath.isEmpty()) {
        QDBusConnection::sessionBus().disconnect(PortalService, RequestPath, RequestInterface,
                                                 QStringLiteral("Response"), this,
                                                 SLOT(Answered(uint, QVariantMap)));
        RequestPath.clear();
    }
}

// response 0 is success; 1 the user cancelled, 2 any other end.
void PortalDesktopSource::Answered(uint response, const QVariantMap& results) {
    QImage picture;
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (response == 0 && uri.isLocalFile()) {
        const QString path = uri.toLocalFile();
        picture = QImage(path);
        if (IsPortalLeftover(path)) {
            QFile::remove(path);
        }
    }
    Finish(picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32));
}

void PortalDesktopSource::Finish(QImage picture) {
    StopListening();
    if (auto answer = std::exchange(Pending, nullptr)) {
        answer(std::move(picture));
    }
}

}  // namespace glimmer
