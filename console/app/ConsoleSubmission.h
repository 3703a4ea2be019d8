#pragma once

#include <QMap>
#include <QString>

class Console;
class QSkinnedDockWidget;
class QWidget;

// The submission panels of the console's docks and the queue view's hooks
// into them ("Send job to", "Set template").
namespace ConsoleSubmission {

// Gives the console's queue views the submission panels and the template
// chooser.
void install(Console &console);
// Gives the template editor's test dialog a submission panel as its form
// (once the templates area exists).
void installTemplateTestPanel(Console &console);
// The content of a submission dock for the workspace view id.
QWidget *createPanel(Console &console, int viewId);
// Once every view of the workspace exists: the panel's followed queue view
// and its box from the item's status map.
void restorePanelState(QWidget *content, const QMap<QString, QString> &statusMap);
// The hosts view's "Manage presets": the configuration presets dialog; on
// OK the console's maps take its result and are written.
bool manageConfigPresets(Console &console, QWidget *parent);
// A workspace switch: the panels' forms are kept before their docks go,
// and the panels of the next workspace take them, in order; a form left
// without a panel waits for the panels of a later switch.
void keepForms(Console &console);
void restoreForms(Console &console);
// Stores a submission dock's state in its item's status map.
void savePanelState(QWidget *content, QMap<QString, QString> *statusMap);

} // namespace ConsoleSubmission
