/*
 * Tests for the options model that turns a package header into dialog controls and back into
 * stored values. ShowOptions fills an OptionsModel from a header, the model's click handlers keep
 * the controls consistent, and CollectOptions lists the values to store in the order SaverSettings
 * gives. ReadStoredOptions overlays stored values on a package's header and effect list, keyed by
 * the package title. The last test runs a configuration end to end through a MemoryOptionStore.
 */
#include <gtest/gtest.h>

#include "config/OptionsModel.h"
#include "config/StoredOptions.h"
#include "package/PackageWriter.h"
#include "platform/null/MemoryOptionStore.h"

namespace glimmer {
namespace {

// Looks up one named entry in a collected list; std::get throws std::bad_variant_access if the
// entry holds a string, and an absent name records a test failure and returns 0.
std::uint32_t StoredNumber(const StoredValueList& values, std::string_view name) {
    for (const auto& [key, value] : values) {
        if (key == name) {
            return std::get<std::uint32_t>(value);
        }
    }
    ADD_FAILURE() << name << " not stored";
    return 0;
}

// Resize gives 0 and Stretch gives 1 whatever the position, and both disable the position group.
// None counts 2 and ResizeBig 4, plus 0 for Center or 1 for Random, so None with Random gives 3.
TEST(OptionsModel, StretchIsSizeCodePlusPositionCodeForNaturalSizesOnly) {
    struct Case {
        SizeButton Size;
        PositionButton Position;
        int Stretch;
        bool PositionEnabled;
    };
    for (const Case c : {Case{SizeButton::Resize, PositionButton::Random, 0, false},
                         Case{SizeButton::Stretch, PositionButton::Random, 1, false},
                         Case{SizeButton::None, PositionButton::Center, 2, true},
                         Case{SizeButton::None, PositionButton::Random, 3, true},
                         Case{SizeButton::ResizeBig, PositionButton::Center, 4, true},
                         Case{SizeButton::ResizeBig, PositionButton::Random, 5, true}}) {
        OptionsModel model;
        // Position is chosen before size, so the cases with a disabled group show that the earlier
        // choice survives the disabling.
        model.CheckPosition(c.Position);
        model.CheckSize(c.Size);
        EXPECT_EQ(model.StretchValue(), c.Stretch);
        EXPECT_EQ(model.PositionEnabled, c.PositionEnabled);
        EXPECT_EQ(model.Position, c.Position);  // kept while the group is disabled
        EXPECT_EQ(StoredNumber(CollectOptions(model), "Stretch"),
                  static_cast<std::uint32_t>(c.Stretch));
    }
}

TEST(OptionsModel, StoredValuesShowAsTheControlsAllow) {
    struct Case {
        int Stretch;
        SizeButton Size;
        PositionButton Position;
    };
    // Values 0 to 5 map back to the size and position that produced them; 7 and -1 are outside
    // that range and show as Resize with Center.
    for (const Case c : {Case{0, SizeButton::Resize, PositionButton::Center},
                         Case{3, SizeButton::None, PositionButton::Random},
                         Case{5, SizeButton::ResizeBig, PositionButton::Random},
                         Case{7, SizeButton::Resize, PositionButton::Center},
                         Case{-1, SizeButton::Resize, PositionButton::Center}}) {
        PackageHeader header = DefaultOptionsHeader();
        header.Stretch = c.Stretch;
        OptionsModel model;
        // The empty second argument stands for the package's extra data, which these cases do not
        // need.
        ASSERT_TRUE(ShowOptions(header, {}, model));
        EXPECT_EQ(model.Size, c.Size) << c.Stretch;
        EXPECT_EQ(model.Position, c.Position) << c.Stretch;
        EXPECT_EQ(header.Stretch, c.Stretch);  // the option itself is untouched
    }

    // Out-of-range header values are brought into the controls' range: order 5 shows as Sequential
    // and is stored as 0, 90 seconds show and store as 60, and an effect speed of 0 shows as 1.
    PackageHeader header = DefaultOptionsHeader();
    header.DisplayOrder = 5;
    header.Seconds = 90;
    header.EffectSpeed = 0;
    OptionsModel model;
    ASSERT_TRUE(ShowOptions(header, {}, model));
    EXPECT_EQ(model.Order, OrderButton::Sequential);
    EXPECT_EQ(model.Seconds, 60);
    EXPECT_EQ(model.EffectSpeed, 1);
    const StoredValueList stored = CollectOptions(model);
    EXPECT_EQ(StoredNumber(stored, "DisplayOrder"), 0u);
    EXPECT_EQ(StoredNumber(stored, "Seconds"), 60u);
}

TEST(OptionsModel, EffectSelectionConvertsBothWays) {
    // Each byte of an effect string is a one-based effect number, so 3, 1, 3 checks entries 0 and
    // 2. The repeated 3 adds nothing, and converting back gives the sorted, unrepeated bytes 1, 3.
    EffectChecklist list{};
    ASSERT_TRUE(StringToEffects(std::string("\x03\x01\x03", 3), list));
    EXPECT_TRUE(list[0]);
    EXPECT_FALSE(list[1]);
    EXPECT_TRUE(list[2]);
    EXPECT_EQ(EffectsToString(list), std::string("\x01\x03", 2));

    list.fill(false);
    EXPECT_EQ(EffectsToString(list), "");
    // With every one of the 116 effects checked, the string has one byte per effect, ending with
    // 116.
    list.fill(true);
    const std::string all = EffectsToString(list);
    ASSERT_EQ(all.size(), 116u);
    EXPECT_EQ(static_cast<unsigned char>(all.back()), 116);

    // 0, 117 (0x75) and 255 all fall outside 1 to 116. One bad byte fails the whole string, even
    // after a good one.
    for (const std::string& bad :
         {std::string("\x00", 1), std::string("\x75", 1), std::string("\x01\xFF", 2)}) {
        EffectChecklist target{};
        EXPECT_FALSE(StringToEffects(bad, target));
    }
    EXPECT_TRUE(StringToEffects(std::string("\x74", 1), list));  // 116 is the last effect
}

TEST(OptionsModel, AtLeastOneExitConditionStays) {
    // Unchecking the mouse and keyboard conditions one at a time: each click handler sees the new
    // state, and the third uncheck would leave none, so it is undone.
    OptionsModel model;
    for (ExitBox box : {ExitBox::MouseMove, ExitBox::MouseButton, ExitBox::Keyboard}) {
        model.Exit(box) = false;
        model.ExitBoxClicked(box);
    }
    EXPECT_TRUE(model.ExitKeyboard);  // the third uncheck was undone

    // With Escape checked first, all three other conditions can be cleared, since Escape alone
    // still ends the saver.
    OptionsModel escapeFirst;
    escapeFirst.ExitEscape = true;
    escapeFirst.ExitBoxClicked(ExitBox::Escape);
    for (ExitBox box : {ExitBox::MouseMove, ExitBox::MouseButton, ExitBox::Keyboard}) {
        escapeFirst.Exit(box) = false;
        escapeFirst.ExitBoxClicked(box);
    }
    EXPECT_FALSE(escapeFirst.ExitMouseMove || escapeFirst.ExitMouseButton ||
                 escapeFirst.ExitKeyboard);
    EXPECT_TRUE(escapeFirst.ExitEscape);

    // A stored header with every exit condition off is repaired on showing by checking the
    // keyboard only.
    PackageHeader none = DefaultOptionsHeader();
    none.ExitMouseMove = none.ExitMouseButton = none.ExitKeyboard = none.ExitESC = false;
    OptionsModel loaded;
    ASSERT_TRUE(ShowOptions(none, {}, loaded));
    EXPECT_TRUE(loaded.ExitKeyboard);
    EXPECT_FALSE(loaded.ExitMouseMove);
}

TEST(StoredOptions, CollectedValuesFollowTheStoredOrder) {
    // A default model yields one entry per setting, with the same name and the same
    // string-or-number kind at each position.
    const StoredValueList values = CollectOptions(OptionsModel{});
    ASSERT_EQ(values.size(), SaverSettings.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].first, SaverSettings[i].Name);
        EXPECT_EQ(std::holds_alternative<std::string>(values[i].second),
                  SaverSettings[i].IsString());
    }
}

TEST(StoredOptions, StoredValuesReplaceTheDefaultsAndWrongTypesFail) {
    Package package;
    package.Header = DefaultOptionsHeader();
    package.ExtraData.Title = "Saver";
    package.ExtraData.Effect = "\x05";
    MemoryOptionStore store;
    // The store holds nothing under the title "Saver", so the reading succeeds and the header
    // keeps its default of 5 seconds.
    ASSERT_TRUE(ReadStoredOptions(store, package));  // nothing stored: defaults stay
    EXPECT_EQ(package.Header.Seconds, 5);

    // Numbers stand for booleans by being nonzero, so 2 reads as true and 0 as false. The effect
    // string replaces the package's own, names outside SaverSettings are ignored, and values not
    // stored (EffectSpeed) keep the package default.
    store.Stored["Saver"] = {{"Seconds", StoredValue(12u)},
                             {"ExitESC", StoredValue(2u)},
                             {"Loop", StoredValue(0u)},
                             {"Effect", StoredValue(std::string("\x02"))},
                             {"Unrelated", StoredValue(std::string("kept out"))}};
    ASSERT_TRUE(ReadStoredOptions(store, package));
    EXPECT_EQ(package.Header.Seconds, 12);
    EXPECT_TRUE(package.Header.ExitESC);
    EXPECT_FALSE(package.Header.Loop);
    EXPECT_EQ(package.ExtraData.Effect, "\x02");
    EXPECT_EQ(package.Header.EffectSpeed, 4);

    // A string where a number is expected, or the reverse, fails the whole read.
    for (const auto& [name, value] :
         StoredValueList{{"Seconds", StoredValue(std::string("5"))}, {"Effect", StoredValue(3u)}}) {
        store.Stored["Saver"] = {{name, value}};
        EXPECT_FALSE(ReadStoredOptions(store, package)) << name;
    }
}

TEST(StoredOptions, AConfigurationRunStoresAllFourteenValues) {
    Package package;
    package.Header = DefaultOptionsHeader();
    package.ExtraData.Title = "Fresh";
    MemoryOptionStore store;
    // A first run with nothing stored: the model shows the defaults and every one of the 14
    // settings is written under the package title.
    ASSERT_TRUE(ReadStoredOptions(store, package));
    OptionsModel model;
    ASSERT_TRUE(ShowOptions(package.Header, package.ExtraData, model));
    ASSERT_TRUE(store.Write(package.ExtraData.Title, CollectOptions(model)));
    ASSERT_EQ(store.Stored["Fresh"].size(), 14u);

    Package again;
    again.Header = DefaultOptionsHeader();
    again.Header.Seconds = 30;  // a different package default loses to the stored value
    again.ExtraData.Title = "Fresh";
    // The stored 5 seconds replace the header's 30, because stored values are read over whatever
    // the package carries.
    ASSERT_TRUE(ReadStoredOptions(store, again));
    EXPECT_EQ(again.Header.Seconds, 5);
}

}  // namespace
}  // namespace glimmer
