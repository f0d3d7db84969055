#include "display/CurrentImageWallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "display/Background.h"
#include "gfx/PictureLoader.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

namespace {

constexpr qint64 CopyChunkBytes = 1024 * 1024;

// The height of the screen the program was designed on, where the dialog font reads well.
constexpr int DesignScreenHeight = 768;
// The top left of the message's text, in logical pixels.
constexpr QPoint MessageOrigin(100, 200);
const QColor MessageText(Qt::black);
const QColor MessageBox(Qt::white);
const QColor MessageEdge(0x40, 0x40, 0x40);

// Every failure reads "The picture cannot be set as wallpaper: " and its cause.
Unexpected<Error> Failed(const Error& cause) {
    return MakeUnexpected(cause.WithContext("The picture cannot be set as wallpaper"));
}

Unexpected<Error> Failed(std::string detail) {
    return Failed(Error{std::move(detail)});
}

// The temporary file goes on every way out of the operation.
class RemovedOnExit {
public:
    explicit RemovedOnExit(std::string path) : Path(std::move(path)) {}
    ~RemovedOnExit() {
        std::error_code ignored;
        std::filesystem::remove(Path, ignored);
    }
    RemovedOnExit(const RemovedOnExit&) = delete;
    RemovedOnExit& operator=(const RemovedOnExit&) = delete;

private:
    std::string Path;
};

// Copies source to target unchanged, through a file beside target that replaces it at the end.
Expected<Ok, Error> CopyFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return Failed("cannot read the picture: " + in.errorString().toStdString());
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return Failed("cannot write " + target.toStdString() + ": " +
                      out.errorString().toStdString());
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(CopyChunkBytes);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return Failed("cannot read the picture: " + in.errorString().toStdString());
        }
        if (out.write(chunk) != chunk.size()) {
            break;  // commit reports the write error
        }
    }
    if (!out.commit()) {
        return Failed("cannot write " + target.toStdString() + ": " +
                      out.errorString().toStdString());
    }
    return Ok{};
}

Expected<Ok, Error> SaveBitmap(const QImage& picture, const QString& target) {
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return Failed("cannot write " + target.toStdString() + ": " +
                      out.errorString().toStdString());
    }
    if (!picture.save(&out, "BMP")) {
        out.cancelWriting();
        return Failed("cannot write " + target.toStdString());
    }
    if (!out.commit()) {
        return Failed("cannot write " + target.toStdString() + ": " +
                      out.errorString().toStdString());
    }
    return Ok{};
}

// Extracts item to the run's temporary folder and writes it to target as a BMP file; the
// temporary file is gone afterwards, whatever happened.
Expected<Ok, Error> WriteWallpaperFile(const Package& package, const ItemRecord& item,
                                       const std::string& target) {
    const std::string folder = GetTempFolder();
    if (folder.empty()) {
        return Failed("there is no temporary folder");
    }
    const std::string extension = SafeTempExtension(item.Ext);
    const std::string temporary = folder + "SSWIMG" + extension;
    const RemovedOnExit removeTemporary(temporary);
    if (auto extracted =
            ExtractEntry(package.FilePath, temporary, package.ItemEntry(item), MaxPictureFileBytes);
        !extracted) {
        return Failed(extracted.Error());
    }
    const QString targetFile = QString::fromStdString(target);
    if (!QDir().mkpath(QFileInfo(targetFile).absolutePath())) {
        return Failed("cannot make the folder of " + target);
    }
    // The picture is decoded either way: a BMP item that is not a picture must not become the
    // desktop's wallpaper.
    auto picture = LoadPicture(temporary, extension);
    if (!picture) {
        return Failed(picture.Error());
    }
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == ".bmp") {
        return CopyFile(QString::fromStdString(temporary), targetFile);
    }
    return SaveBitmap(*picture, targetFile);
}

}  // namespace

std::string WallpaperFilePath() {
    constexpr std::string_view Name = "/Glimmerbox/Screen Saver Wallpaper.bmp";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return data + std::string(Name);
    }
    // A shared fallback such as /tmp would let another user plant the folder: none is used.
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return home + std::string("/.local/share") + std::string(Name);
}

WallpaperStyle WallpaperStyleFor(int stretch) {
    return stretch == 1 ? WallpaperStyle::Stretched : WallpaperStyle::Centred;
}

int WallpaperMessagePixels(int dialogPixels, int screenHeight) {
    const int scaled = (dialogPixels * screenHeight + DesignScreenHeight / 2) / DesignScreenHeight;
    return std::max(dialogPixels, scaled);
}

QRect DrawWallpaperMessage(QImage& picture, qreal ratio, const QFont& font) {
    if (picture.isNull()) {
        return {};
    }
    const QString text = QString::fromLatin1(WallpaperMessage.data(),
                                             static_cast<qsizetype>(WallpaperMessage.size()));
    const QFontMetrics metrics(font);
    const int size = font.pixelSize() > 0 ? font.pixelSize() : metrics.height();
    const int padding = (size + 1) / 2;
    const QRect textBox(MessageOrigin, QSize(metrics.horizontalAdvance(text), metrics.height()));
    const QRect box = textBox.adjusted(-padding, -padding, padding, padding);
    {
        QPainter painter(&picture);
        // The picture has device pixels; the place and the font are logical, and the text is
        // drawn at the device resolution.
        painter.scale(ratio, ratio);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillRect(box, MessageEdge);
        painter.fillRect(box.adjusted(1, 1, -1, -1), MessageBox);
        painter.setFont(font);
        painter.setPen(MessageText);
        painter.drawText(MessageOrigin + QPoint(0, metrics.ascent()), text);
    }
    const QRectF device(QPointF(box.topLeft()) * ratio, QSizeF(box.size()) * ratio);
    return device.toAlignedRect().intersected(picture.rect());
}

Expected<Ok, Error> SetCurrentImageAsWallpaper(const Package& package, int wallpaperItem,
                                               int stretch, WallpaperSetter& wallpaper) {
    if (wallpaperItem < 0) {
        return Ok{};
    }
    if (static_cast<std::size_t>(wallpaperItem) >= package.Items.size()) {
        return Failed("there is no item " + std::to_string(wallpaperItem));
    }
    const std::string target = WallpaperFilePath();
    if (target.empty()) {
        return Failed("neither XDG_DATA_HOME nor HOME is set");
    }
    TRY(WriteWallpaperFile(package, package.Items[static_cast<std::size_t>(wallpaperItem)],
                           target));
    if (auto applied = wallpaper.Apply(target, WallpaperStyleFor(stretch)); !applied) {
        return Failed(applied.Error());
    }
    return Ok{};
}

}  // namespace glimmer
