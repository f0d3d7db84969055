// The Sound tab of the options panel: muting, and how the playlist plays.
#pragma once

#include "config/OptionPage.h"

class QCheckBox;
class QGroupBox;

namespace glimmer {

class SoundPage : public OptionPage {
public:
    SoundPage(OptionsModel& model, QWidget* parent);

    void ShowModel() override;

    // With a single sound there is nothing to shuffle or pick: the playlist group keeps only
    // the repeat box and shrinks to it.
    void FitPlaylist(int soundCount);

private:
    void BuildGeneral();
    void BuildPlaylist();

    QCheckBox* cbMute = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* cbLoop = nullptr;
    QCheckBox* cbShuffle = nullptr;
    QCheckBox* cbPlayOneRandom = nullptr;
};

}  // namespace glimmer
