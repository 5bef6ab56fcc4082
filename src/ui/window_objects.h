// SPDX-License-Identifier: MIT
// Everything the window reaches from QML, made together by start-up (and by the window tests)
// before any QML is loaded, and gone together after the window.
#pragma once

#include <QStringList>

#include "ui/export_controller.h"
#include "ui/match_notifier.h"
#include "ui/results_controller.h"
#include "ui/run_controller.h"
#include "ui/search_controller.h"
#include "ui/settings_controller.h"
#include "ui/split_key_controller.h"

namespace orlim {

struct WindowObjects {
    WindowObjects(StateScope& scope, Catalogue& catalogue, QStringList systemLanguages)
        : settings(scope, catalogue, std::move(systemLanguages)), search(scope, catalogue),
          run(scope, search, catalogue), results(scope), exporter(scope, catalogue),
          notifier(run, scope.settingsProvider(), catalogue), splitKey(scope, catalogue, search, exporter) {}

    SettingsController settings;  // first: the others format in the language it resolves
    SearchController search;
    RunController run;  // after the form it runs
    ResultsController results;
    ExportController exporter;
    MatchNotifier notifier;
    SplitKeyController splitKey;
};

}  // namespace orlim
