// Composing one slideshow item: LoadImage up to the picture that goes on screen.
//
// For a picture item LoadImage starts from the background (painted afresh first when the package
// asks for it), extracts and decodes the item's picture on its first showing (or after the cache
// dropped it), applies its picture effect, places it by its size and position mode through its
// mask, draws its caption, and picks the transition effect. What happens to the composed picture
// then (a transition, or a direct copy onto the screen, and the clock) is the caller's: the
// result is the seam.
//
// A picture drawn smaller than its own size is kept at the size it is drawn, shrunk by area
// averaging; a JPEG is decoded straight to that size (libjpeg's scaled decode, then the
// averaging row by row), so a 24-megapixel photo never takes more memory than the screen does.
// The slot keeps the picture's own size, so placement never changes. A later showing that needs
// more pixels (the screen grew) decodes the picture again.
//
// Places, sizes and margins are the screen's logical pixels; the composed picture has the
// screen's device pixels (the logical size times the device pixel ratio, which the picture
// carries), so that pictures and text are drawn at the resolution the screen shows.
//
// GUI thread only. The loader keeps references to the package, the run's state and the
// background, which must outlive it.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <string>

#include "core/Expected.h"
#include "display/PictureCache.h"
#include "gfx/Rect.h"

namespace glimmer {

class DesktopSource;
class PictureSource;
class RandomGenerator;
class Background;
struct Package;
struct RunState;

struct ComposedItem {
    enum class Kind {
        Picture,  // Picture is the composed item
        Desktop,  // Picture is the desktop as captured; no item picture or caption
        Video,  // the item is a clip, to be extracted to VideoFile; Picture is what shows around it
    };
    Kind What = Kind::Picture;
    int Index = -1;
    QImage Picture;     // Format_RGB32, the screen's device pixels at Ratio
    qreal Ratio = 1.0;  // device pixels per logical pixel of Picture
    int Effect = 0;     // the transition effect: 0 none, 1..116, above 116 a random one
    Rect Placed;        // where the item's picture went (Kind::Picture), in logical pixels
    int Mode = 0;       // the item's size and position mode
    std::string VideoFile;
};

// The effect of one item change: a character of selection chosen uniformly by position (its code
// the effect number), or 0 when selection is empty.
int RandomEffect(const std::string& selection, RandomGenerator& random);

// Whether an item extension names a video clip (compared without letter case).
bool IsVideoExtension(const std::string& extension);

// The video clip extensions for people: ".asf, .wmv, ...".
std::string VideoExtensionList();

class ItemLoader {
public:
    // The transition effect of an item is chosen from run's effects as they stand. Without a
    // cacheBound the cache keeps ScreenPictureCacheBound of the screen the item goes to.
    ItemLoader(const Package& package, const RunState& run, Background& background, QSize screen,
               RandomGenerator& random, std::optional<qint64> cacheBound = std::nullopt);

    // Composes item index. fromDesktop makes the composed picture the desktop (from desktop,
    // when given) after extracting the item. Any failure leaves nothing composed; the slot of a
    // picture that failed stays not loaded, so the next showing tries again.
    Expected<ComposedItem, Error> LoadImage(int index, bool fromDesktop,
                                            DesktopSource* desktop = nullptr);

    // The composed pictures' size from now on (a hosted run follows its window).
    void SetScreenSize(QSize screen) { Screen = screen; }
    QSize ScreenSize() const { return Screen; }
    // The device pixels per logical pixel of the screen the next composed picture goes to.
    void SetDevicePixelRatio(qreal ratio) { Ratio = ratio > 0 ? ratio : 1.0; }
    qreal DevicePixelRatio() const { return Ratio; }

    const TMemImageArray& Slots() const { return Cache; }

private:
    // The composed picture's start for item index: the background (renewed first when the
    // package asks for it), over it the desktop when given, and the item's size and position mode.
    Expected<ComposedItem, Error> StartComposedItem(int index, DesktopSource* desktop);
    // Extracts picture item index to file; a failure leaves no file.
    Expected<Ok, Error> ExtractItem(std::size_t index, const std::string& file);
    // Makes sure item index's picture is in its slot, decoded at a size this showing can use:
    // extracts it to file, opens and decodes it when the slot is empty or holds it reduced below
    // what the placement needs. Returns where the item goes on screen.
    Expected<Rect, Error> EnsureDecoded(std::size_t index, const std::string& file, int mode);
    // Where a picture of natural size goes on the screen in mode.
    Rect Place(int mode, QSize natural);
    // Draws slot index's picture and the item's caption into result, and picks its effect.
    void DrawFromSlot(std::size_t index, ComposedItem& result);
    // Decodes item index's picture into its slot at the size of drawn (device pixels), or at its
    // own size when that is smaller.
    Expected<Ok, Error> DecodeIntoSlot(std::size_t index, PictureSource& source, const Rect& drawn);

    const Package& Data;
    const RunState& Run;
    Background& Backdrop;
    QSize Screen;  // logical pixels
    qreal Ratio = 1.0;
    RandomGenerator& Random;
    TMemImageArray Cache;
    bool CacheFollowsScreen = false;  // the bound follows the screen's device pixels
    // A picture too large for the cache, held for the showing that decoded it.
    std::optional<TMemImageSlot> Pending;
};

}  // namespace glimmer
