/*
 * Gives the dialogs a Tahoma font at a set pixel size. On first use, it registers Wine's Tahoma
 * files if the font database lacks a family named Tahoma.
 */
#include "config/DialogFont.h"

#include <QFile>
#include <QFontDatabase>

namespace glimmer {

namespace {

const QString Tahoma = QStringLiteral("Tahoma");

void AddTahomaLookAlike() {
    if (QFontDatabase::families().contains(Tahoma)) {
        return;
    }
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        if (QFile::exists(QString::fromLatin1(file))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
    }
}

}  // namespace

QFont DialogFont(int pixels, bool bold) {
    // The static's initializer runs the registration only on the first call.
    static const bool added = (AddTahomaLookAlike(), true);
    (void)added;
    QFont font(Tahoma);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace glimmer
