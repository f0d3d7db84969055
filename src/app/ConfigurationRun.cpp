/*
 * Joins the configuration panel, the options model and the option store, all held by reference.
 * ShowPackage and FormCreate pass straight to the panel, while WriteOptions collects the model's
 * options and writes them under the package's title.
 */
#include "app/ConfigurationRun.h"

#include <QMessageBox>
#include <iostream>

#include "config/ConfigPanel.h"
#include "config/OptionsModel.h"
#include "core/TerminationWatchdog.h"
#include "platform/OptionStore.h"

namespace glimmer {

ConfigurationRun::ConfigurationRun(ConfigPanel& panel, const OptionsModel& model,
                                   OptionStore& store)
    : Panel(panel), Model(model), Store(store) {}

void ConfigurationRun::ShowPackage() {
    Panel.ShowPackage();
}

void ConfigurationRun::FormCreate() {
    Panel.FormCreate();
}

void ConfigurationRun::WriteOptions(const std::string& title, QWidget& window) {
    auto written = Store.Write(title, CollectOptions(Model));
    if (!written) {
        // The error always goes to standard error first, so it is still reported when the box
        // below is skipped.
        std::cerr << "glimmer-saver: " << written.Error().Detail << "\n";
        // A run ended by a signal must end now: no box waits for an answer then.
        if (!TerminationSignalReceived()) {
            QMessageBox::critical(&window, window.windowTitle(),
                                  QString::fromStdString(written.Error().Detail));
        }
    }
}

}  // namespace glimmer
