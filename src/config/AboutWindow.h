// TAboutWindow: the screen saver's title, icon, the author's text and web address. Created at
// program start in every mode and kept hidden until the options panel asks for it.
#pragma once

#include <QWidget>

namespace glimmer {

class TAboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit TAboutWindow(QWidget* parent = nullptr);
};

}  // namespace glimmer
