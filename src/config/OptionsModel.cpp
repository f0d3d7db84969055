/*
 * Carries the options between their stored form and the controls' form. ShowOptions turns header
 * values and the Effect text into control states and recomputes the radio tags; CollectOptions
 * turns tags and states back into named values to store. The Clicked methods derive each group's
 * tag, and SizeClicked also decides whether the position group is enabled.
 */
#include "config/OptionsModel.h"

#include <algorithm>

#include "config/StoredOptions.h"

namespace glimmer {

std::string EffectsToString(const EffectChecklist& list) {
    std::string selection;
    for (int i = 0; i < EffectCount; ++i) {
        if (list[static_cast<std::size_t>(i)]) {
            // Effect numbers run 1 to 116, so each fits in a char; with entries 0 and 2 checked
            // the string has two characters, with codes 1 and 3.
            selection += static_cast<char>(i + 1);
        }
    }
    return selection;
}

Expected<Ok, Error> StringToEffects(std::string_view selection, EffectChecklist& list) {
    list.fill(false);
    for (const char c : selection) {
        // Read as unsigned so the error names a code from 0 to 255 whatever the signedness of
        // char.
        const int code = static_cast<unsigned char>(c);
        if (code < 1 || code > EffectCount) {
            return Fail("effect selection names effect " + std::to_string(code));
        }
        list[static_cast<std::size_t>(code - 1)] = true;
    }
    return Ok{};
}

void OptionsModel::CheckOrder(OrderButton button) {
    Order = button;
    OrderClicked();
}

void OptionsModel::CheckSize(SizeButton button) {
    Size = button;
    SizeClicked();
}

void OptionsModel::CheckPosition(PositionButton button) {
    Position = button;
    PositionClicked();
}

void OptionsModel::OrderClicked() {
    // Random tags 1, Mixed 2, and both Sequential and None tag 0.
    OrderTag = Order == OrderButton::Random ? 1 : Order == OrderButton::Mixed ? 2 : 0;
}

void OptionsModel::SizeClicked() {
    // Only None and ResizeBig enable the position group.
    PositionEnabled = Size == SizeButton::None || Size == SizeButton::ResizeBig;
    switch (Size) {
        case SizeButton::Resize:
            SizeTag = 0;
            break;
        case SizeButton::Stretch:
            SizeTag = 1;
            break;
        case SizeButton::None:
            SizeTag = 2;
            break;
        case SizeButton::ResizeBig:
            SizeTag = 4;
            break;
    }
}

void OptionsModel::PositionClicked() {
    PositionTag = Position == PositionButton::Random ? 1 : 0;
}

bool& OptionsModel::Exit(ExitBox box) {
    switch (box) {
        case ExitBox::MouseMove:
            return ExitMouseMove;
        case ExitBox::MouseButton:
            return ExitMouseButton;
        case ExitBox::Keyboard:
            return ExitKeyboard;
        case ExitBox::Escape:
            break;
    }
    // Escape, and any value outside the four enumerators, lands here.
    return ExitEscape;
}

void OptionsModel::ExitBoxClicked(ExitBox box) {
    // Runs after the toggle: if that left all four unchecked, the clicked box is checked again.
    // With only Keyboard checked, unchecking it turns it straight back on.
    if (!ExitMouseMove && !ExitMouseButton && !ExitKeyboard && !ExitEscape) {
        Exit(box) = true;
    }
}

int OptionsModel::StretchValue() const {
    // Position counts only for sizes 2 and 4: None with Random gives 2 + 1 = 3, ResizeBig with
    // Center gives 4, Stretch always gives 1.
    return SizeTag + ((SizeTag == 2 || SizeTag == 4) ? PositionTag : 0);
}

Expected<Ok, Error> ShowOptions(const PackageHeader& header, const TSCVarSizeInfo& texts,
                                OptionsModel& model) {
    model.Seconds = std::clamp(header.Seconds, 1, 60);
    // Any DisplayOrder other than 1 or 2 shows as Sequential.
    model.CheckOrder(header.DisplayOrder == 1   ? OrderButton::Random
                     : header.DisplayOrder == 2 ? OrderButton::Mixed
                                                : OrderButton::Sequential);
    model.Desktop = header.DesktopStart;
    switch (header.Stretch) {
        case 0:
            model.Size = SizeButton::Resize;
            break;
        case 1:
            model.Size = SizeButton::Stretch;
            break;
        case 2:
        case 3:
            model.Size = SizeButton::None;
            break;
        case 4:
        case 5:
            model.Size = SizeButton::ResizeBig;
            break;
        default:
            break;  // the designed choice stays
    }
    // Codes 3 and 5 carry the Random position; for 0, 1 and unknown codes the position stays as it
    // was.
    if (header.Stretch == 2 || header.Stretch == 4) {
        model.Position = PositionButton::Center;
    } else if (header.Stretch == 3 || header.Stretch == 5) {
        model.Position = PositionButton::Random;
    }
    // Run once both Size and Position are set, so the tags and the position group's enabled state
    // match the loaded values.
    model.SizeClicked();
    model.PositionClicked();
    model.EffectSpeed = std::clamp(header.EffectSpeed, 1, 10);
    // On failure the fields below keep their earlier values.
    TRY(StringToEffects(texts.Effect, model.Effects));
    model.Loop = header.Loop;
    model.Shuffle = header.ShuffleMelody;
    model.Mute = header.Mute;
    model.PlayOneRandom = header.PlayOneRandom;
    model.ExitMouseMove = header.ExitMouseMove;
    model.ExitMouseButton = header.ExitMouseButton;
    model.ExitKeyboard = header.ExitKeyboard;
    model.ExitEscape = header.ExitESC;
    // The same at-least-one rule as ExitBoxClicked, with the keyboard box as the one kept.
    if (!model.ExitMouseMove && !model.ExitMouseButton && !model.ExitKeyboard &&
        !model.ExitEscape) {
        model.ExitKeyboard = true;
    }
    return Ok{};
}

StoredValueList CollectOptions(const OptionsModel& model) {
    auto dword = [](int value) { return StoredValue(static_cast<std::uint32_t>(value)); };
    auto flag = [](bool value) { return StoredValue(static_cast<std::uint32_t>(value ? 1 : 0)); };
    // Names and order match SaverSettings; flags become 1 or 0 and the effects are stored as their
    // string.
    const StoredValueList values = {
        {"Seconds", dword(model.Seconds)},
        {"Stretch", dword(model.StretchValue())},
        {"DisplayOrder", dword(model.OrderTag)},
        {"DesktopStart", flag(model.Desktop)},
        {"Loop", flag(model.Loop)},
        {"Mute", flag(model.Mute)},
        {"ShuffleMelody", flag(model.Shuffle)},
        {"Effect", StoredValue(EffectsToString(model.Effects))},
        {"EffectSpeed", dword(model.EffectSpeed)},
        {"PlayOneRandom", flag(model.PlayOneRandom)},
        {"ExitMouseMove", flag(model.ExitMouseMove)},
        {"ExitMouseButton", flag(model.ExitMouseButton)},
        {"ExitKeyboard", flag(model.ExitKeyboard)},
        {"ExitESC", flag(model.ExitEscape)},
    };
    return values;
}

}  // namespace glimmer
