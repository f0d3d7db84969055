// The picture tests draw text and pictures with Qt, which needs a GUI application (for fonts)
// but no screen. They decode metafiles, so this program also answers as the metafile child.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "gfx/Metafile.h"

int main(int argc, char** argv) {
    glimmer::AnswerAsMetafileHelperIfAsked(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
