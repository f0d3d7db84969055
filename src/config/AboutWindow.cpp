#include "config/AboutWindow.h"

namespace glimmer {

TAboutWindow::TAboutWindow(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About"));
}

}  // namespace glimmer
