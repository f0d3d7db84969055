// The configuration run: the panel shows the package's options, and the window's close stores
// them. GUI thread only.
#pragma once

#include <string>

class QWidget;

namespace glimmer {

class OptionStore;
class ConfigPanel;
struct OptionsModel;

class ConfigurationRun {
public:
    // All of them belong to the main window and outlive the run.
    ConfigurationRun(ConfigPanel& panel, const OptionsModel& model, OptionStore& store);

    // The package's texts and options have been read: the panel shows them.
    void ShowPackage();

    // The configuration part of the main window's FormCreate.
    void FormCreate();

    // Stores the options under the package's title; a failure is reported in a box over the
    // window unless a signal ends the run.
    void WriteOptions(const std::string& title, QWidget& window);

private:
    ConfigPanel& Panel;
    const OptionsModel& Model;
    OptionStore& Store;
};

}  // namespace glimmer
