/*
 * Declares the test classes of the property browser library and a signal recorder for managers.
 * Each class holds its cases as Qt Test private slots. A slot ending in _data fills the table of
 * rows, and the slot of the same name runs once per row. ManagerLog connects to a manager when it
 * is built and appends one word per signal, so a test can count echoes and check their order.
 */
#pragma once

#include <QObject>
#include <QStringList>

// The constructor only takes the manager as a pointer, so a forward declaration is enough.
class QtVariantPropertyManager;

// Signals of a manager in the order they came: "property", "value",
// "attribute:<name>", "inserted", "removed", "destroyed", "activator".
class ManagerLog : public QObject
{
    Q_OBJECT
public:
    explicit ManagerLog(QtVariantPropertyManager *manager);
    // Filled in arrival order. It is public so a test can count one kind with count() or clear it
    // between steps.
    QStringList events;
};

class CoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void standardValues_data();
    void standardValues();
    void attributes_data();
    void attributes();
    void valueText_data();
    void valueText();
    void propertySetters_data();
    void propertySetters();
    void subProperties();
    void deletion();
};

// Covers the types, attributes and activators added by the extended manager.
class ExtManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void customTypes_data();
    void customTypes();
    void customValuesAlwaysReported();
    void customAttributes();
    void activators();
    void simpleCheck();
    void customValueText_data();
    void customValueText();
    void removedPropertyTakesItsData();
};

// Cases with a _data slot run once per browser kind. twoBrowsersShareValues and fileEditorEcho
// build their browsers themselves.
class BrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editorRoundTrip_data();
    void editorRoundTrip();
    void attributesReachEditors_data();
    void attributesReachEditors();
    void mirrorsSubProperties_data();
    void mirrorsSubProperties();
    void removalAndDestruction_data();
    void removalAndDestruction();
    void enabling_data();
    void enabling();
    void twoBrowsersShareValues();
    void fileEditorEcho();
};

class GroupBoxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void activatorRow_data();
    void activatorRow();
    void groupBoxComesAndGoes();
    void insertionMovesRows();
    void labelWidth();
    void elidedLabel();
    void labelsFitTheSkinsFont_data();
    void labelsFitTheSkinsFont();
    void wheelScrollsPanel();
    void longValueShownByItsStart();
};

// Cases that only make sense for the tree browser, such as expansion and the space key starting an
// edit.
class TreeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void construction();
    void activatorCheckBox();
    void spaceStartsEditing();
    void disabledGroup();
    void expansion();
    void longValueShownByItsStart();
};

class EditorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void poolsChooser_data();
    void poolsChooser();
    void poolGoneMeanwhile();
    void ffmpegMenu_data();
    void ffmpegMenu();
    void choiceEditors();
    void multiChoiceNames_data();
    void multiChoiceNames();
    void fileDialog_data();
    void fileDialog();
    void commandLineChooser();
};

// A single data-driven case about where a wheel turn goes.
class WheelGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void turnGoesToTheFormUnlessFocused_data();
    void turnGoesToTheFormUnlessFocused();
};
