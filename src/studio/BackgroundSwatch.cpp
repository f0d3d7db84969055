/*
 * Paints the whole background into Full at the primary screen's size with the runtime's
 * PaintBackgroundColors and DrawBackPicture, and paintEvent shrinks Full into Shown to fit the
 * widget, centred. Repaint runs at construction and whenever the project changes a header field,
 * the top section's background key, or a field with an empty key. BackPicture decodes the picture
 * file only when its path or modification time changes, keeping the read error for PictureError.
 */
#include "studio/BackgroundSwatch.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "display/Background.h"
#include "gfx/PictureLoader.h"
#include "glimmer-pack/FieldValues.h"

namespace glimmer::studio {

namespace {

// A colour as the manifest writes it ("#RRGGBB") or as the header stores it (red lowest).
ColorRef ColorOf(const QJsonValue& value) {
    if (value.isString()) {
        // A colour name that does not parse becomes 0.
        return pack::ParseColorName(value.toString().toStdString()).value_or(0);
    }
    return static_cast<ColorRef>(value.toInt());
}

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1920x1080 screen is assumed.
    return screen != nullptr ? screen->geometry().size() : QSize(1920, 1080);
}

}  // namespace

BackgroundSwatch::BackgroundSwatch(Project& project, QWidget* parent)
    : QWidget(parent), Owner(project) {
    setObjectName(QStringLiteral("BackgroundSwatch"));
    connect(&Owner, &Project::FieldChanged, this, [this](Section section, int, const QString& key) {
        if (section == Section::Header || key.isEmpty() ||
            (section == Section::Top && key == QLatin1String("background"))) {
            Repaint();
        }
    });
    Repaint();
}

QSize BackgroundSwatch::sizeHint() const {
    const QSize screen = ScreenSize();
    // The swatch is 160 wide in the screen's proportions: 1920x1080 gives 160x90; both max calls
    // keep it from dividing by zero or reaching zero height.
    return {160, std::max(1, 160 * screen.height() / std::max(1, screen.width()))};
}

const QImage* BackgroundSwatch::BackPicture() {
    const QString name = Owner.Field(Section::Top, -1, QStringLiteral("background")).toString();
    if (name.isEmpty()) {
        Error.clear();
        return nullptr;
    }
    const QFileInfo file(QDir(Owner.Folder()).absoluteFilePath(name));
    // A changed path or modification time forces a fresh decode; otherwise the cached Picture and
    // Error stand, even across many repaints.
    if (file.absoluteFilePath() != PictureFile || file.lastModified() != PictureTime) {
        PictureFile = file.absoluteFilePath();
        PictureTime = file.lastModified();
        // The suffix gains its dot, e.g. png becomes .png, the form LoadPicture is given.
        const std::string ext = QStringLiteral(".").append(file.suffix()).toStdString();
        auto loaded = LoadPicture(PictureFile.toStdString(), ext);
        Picture = loaded ? std::move(*loaded) : QImage();
        Error = loaded ? QString() : QString::fromStdString(loaded.Error().Detail);
    }
    return Picture.isNull() ? nullptr : &Picture;
}

void BackgroundSwatch::Repaint() {
    const auto header = [this](const char* key) {
        return Owner.FieldOrDefault(Section::Header, -1, QString::fromLatin1(key));
    };
    const BackgroundColors colors{ColorOf(header("BackColor1")), ColorOf(header("BackColor2")),
                                  header("GradientKind").toInt()};
    Full = QImage(ScreenSize(), QImage::Format_RGB32);
    PaintBackgroundColors(Full, colors);
    if (const QImage* picture = BackPicture()) {
        DrawBackPicture(Full, Full.width(), Full.height(), *picture,
                        header("BackPictureMode").toInt());
    }
    // Clearing Shown makes paintEvent reduce the new Full; a cached Shown of the same size would
    // otherwise be reused.
    Shown = QImage();
    update();
}

void BackgroundSwatch::paintEvent(QPaintEvent*) {
    // KeepAspectRatio fits Full inside the widget: 1920x1080 into 200x200 gives 200x112, drawn 44
    // pixels down.
    const QSize shown = Full.size().scaled(size(), Qt::KeepAspectRatio);
    // Reduced once per change or resize, not on every paint.
    if (Shown.size() != shown) {
        Shown = Full.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(this);
    painter.drawImage(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                      Shown);
}

}  // namespace glimmer::studio
