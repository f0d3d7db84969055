// The state of the options panel's controls, without the widgets: what each control shows, the
// tags of its radio groups, and the rules between them. The options are shown in it when a run
// starts (in every mode that reads options, the full-screen run included) and collected from it
// when a configuration run ends. The panel's widgets mirror this model.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/Expected.h"
#include "package/PackageReader.h"
#include "platform/OptionStore.h"

namespace glimmer {

inline constexpr int EffectCount = 116;

// The check marks of the effect list: entry i is effect i + 1.
using EffectChecklist = std::array<bool, EffectCount>;

// The checked entries in list order, each as the character whose code is its effect number.
std::string EffectsToString(const EffectChecklist& list);

// Unchecks every entry, then checks entry (code - 1) for every character; a code of 0 or above
// the list's length names no entry and is an error (the list is then left partly checked).
Expected<Ok, Error> StringToEffects(std::string_view selection, EffectChecklist& list);

enum class OrderButton { None, Sequential, Random, Mixed };
enum class SizeButton { Resize, ResizeBig, Stretch, None };
enum class PositionButton { Center, Random };
enum class ExitBox { MouseMove, MouseButton, Keyboard, Escape };

struct OptionsModel {
    // Designed states of the controls.
    int Seconds = 5;  // edSeconds, kept within 1..60
    OrderButton Order = OrderButton::None;
    int OrderTag = 0;
    bool Desktop = false;
    SizeButton Size = SizeButton::Resize;
    PositionButton Position = PositionButton::Center;
    int SizeTag = 0;
    int PositionTag = 0;
    bool PositionEnabled = false;
    int EffectSpeed = 4;  // tbEffectSpeed, kept within 1..10
    EffectChecklist Effects{};
    bool Loop = true;
    bool Shuffle = false;
    bool Mute = false;
    bool PlayOneRandom = false;
    bool ExitMouseMove = true;
    bool ExitMouseButton = true;
    bool ExitKeyboard = true;
    bool ExitEscape = false;

    // Checking a radio button raises its group's click handler, as a click does.
    void CheckOrder(OrderButton button);
    void CheckSize(SizeButton button);
    void CheckPosition(PositionButton button);
    void OrderClicked();
    void SizeClicked();
    void PositionClicked();

    // The user clicked an exit box (already toggled): at least one of the four stays checked.
    void ExitBoxClicked(ExitBox box);
    bool& Exit(ExitBox box);

    void SelectAllEffects() { Effects.fill(true); }
    void SelectNoEffects() { Effects.fill(false); }

    // The stored size mode: size code, plus the position code for sizes 2 and 4.
    int StretchValue() const;
};

// Shows the live options in the controls. Fails when the effect selection names no effect.
Expected<Ok, Error> ShowOptions(const PackageHeader& header, const TSCVarSizeInfo& texts,
                                OptionsModel& model);

// The fourteen values to store, in their order, from the controls.
StoredValueList CollectOptions(const OptionsModel& model);

}  // namespace glimmer
