// The desktop's picture in a Wayland session, where no client may read the screen itself: the
// desktop portal's screenshot (org.freedesktop.portal.Screenshot), asked not to involve the user.
// The portal answers later through a Request object's Response signal with the URI of a file it
// wrote; the picture is read from it, and a file the portal left in the user's pictures folder
// (GNOME's portal keeps every screenshot there) or in a temporary folder (the wlroots portal's
// /tmp/out.png) is deleted, so that the run leaves no picture of the desktop behind.
//
// xdg-desktop-portal 1.16 offers the screenshot only where some installed back end also serves
// its permission dialog (org.freedesktop.impl.portal.Access): GNOME's and KDE's do, the wlroots
// one does not (xdg-desktop-portal-gtk beside it does).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "platform/DesktopSource.h"

namespace glimmer {

class PortalDesktopSource final : public QObject, public DesktopSource {
    Q_OBJECT

public:
    // The portal cannot be read at once: only Request gives the picture.
    QImage Grab() override { return {}; }

    // Answers null at once without a session bus or a portal that takes the call, else once
    // the portal has answered (never, if it never does). A second request while one is under
    // way answers null.
    void Request(std::function<void(QImage)> answer) override;

private slots:
    void Answered(uint response, const QVariantMap& results);

private:
    void Listen(const QString& requestPath);
    void StopListening();
    void Finish(QImage picture);

    std::function<void(QImage)> Pending;
    QString RequestPath;  // the Request object whose Response is awaited
    int Requests = 0;
};

// Whether the portal's file at path is one it wrote only for this request and left where the
// user keeps pictures or in a temporary folder: such a file of this user's is deleted once read.
bool IsPortalLeftover(const QString& path);

}  // namespace glimmer
