/*
 * Hands an address to Qt's desktop services only after IsWebAddress accepts it and a strict parse
 * yields a valid http or https URL.
 */
#include "platform/linux/DesktopLinkOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace glimmer {

bool DesktopLinkOpener::Open(std::string_view address) {
    if (!IsWebAddress(address)) {
        return false;
    }
    // StrictMode leaves a malformed address invalid rather than repairing it.
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace glimmer
