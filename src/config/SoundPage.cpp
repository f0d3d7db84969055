/*
 * Builds the Sound tab's four check boxes, links each one to its own bool in the model, and shows
 * the model in them.
 */
#include "config/SoundPage.h"

#include <QCheckBox>
#include <QGroupBox>

namespace glimmer {

SoundPage::SoundPage(OptionsModel& model, QWidget* parent) : OptionPage("tsSound", model, parent) {
    BuildGeneral();
    BuildPlaylist();
    // Each box paired with a pointer to the model field it sets, so one loop makes all four
    // connections.
    const std::pair<QCheckBox*, bool OptionsModel::*> boxes[] = {
        {cbMute, &OptionsModel::Mute},
        {cbLoop, &OptionsModel::Loop},
        {cbShuffle, &OptionsModel::Shuffle},
        {cbPlayOneRandom, &OptionsModel::PlayOneRandom}};
    for (const auto& [box, field] : boxes) {
        connect(box, &QCheckBox::toggled, this,
                [this, field = field](bool on) { Model.*field = on; });
    }
}

void SoundPage::BuildGeneral() {
    auto* general = Group(this, "GroupBox10", QStringLiteral("General"), {8, 8, GroupWidth, 49});
    cbMute = Choice<QCheckBox>(general, "cbMute", QStringLiteral("&Mute sounds"), 22);
}

void SoundPage::BuildPlaylist() {
    GroupBox1 = Group(this, "GroupBox1", QStringLiteral("Playlist"), {8, 64, GroupWidth, 93});
    cbLoop = Choice<QCheckBox>(GroupBox1, "cbLoop", QStringLiteral("&Repeat playlist"), 20);
    cbShuffle = Choice<QCheckBox>(GroupBox1, "cbShuffle",
                                  QStringLiteral("&Shuffle playlist item order"), 42);
    cbPlayOneRandom =
        Choice<QCheckBox>(GroupBox1, "cbPlayOneRandom",
                          QStringLiteral("S&elect and play just one random playlist item"), 64);
}

void SoundPage::ShowModel() {
    ShowChecked(cbLoop, Model.Loop);
    ShowChecked(cbShuffle, Model.Shuffle);
    ShowChecked(cbMute, Model.Mute);
    ShowChecked(cbPlayOneRandom, Model.PlayOneRandom);
}

void SoundPage::FitPlaylist(int soundCount) {
    // Any count but one keeps the full playlist group.
    if (soundCount != 1) {
        return;
    }
    cbShuffle->hide();
    cbPlayOneRandom->hide();
    // The group ends 10 pixels below the repeat box: 20 + 17 + 10 gives a height of 47.
    GroupBox1->resize(GroupBox1->width(), cbLoop->y() + cbLoop->height() + 10);
}

}  // namespace glimmer
