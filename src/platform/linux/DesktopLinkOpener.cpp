#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "platform/Links.h"

namespace glimmer {

bool IsWebAddress(std::string_view address) {
    auto startsWith = [&](std::string_view prefix) {
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    return startsWith("http://") || startsWith("https://");
}

bool DesktopLinkOpener::Open(std::string_view address) {
    if (!IsWebAddress(address)) {
        return false;
    }
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace glimmer
