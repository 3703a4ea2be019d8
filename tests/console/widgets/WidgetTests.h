/*
 * Declares the skinned-widget test classes as QObject subclasses, whose private slots QtTest runs
 * as test functions in the order they are declared. A slot ending in _data fills a table of rows,
 * which QtTest passes one row at a time to the slot with the same name minus the suffix, so both
 * names of a pair must change together. Q_OBJECT is required: moc builds the meta-object from
 * which QtTest finds the slots by name.
 */
#pragma once

#include <QObject>

// Test classes of the skinned widgets, run by one executable.
class SkinnedDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls initTestCase once, before the first test function of this class, not before
    // each one.
    void initTestCase();
    // Supplies the rows for the slot below; QtTest runs that slot once per row, naming each run
    // after its row.
    void escapeRejectsModalAndClosesModeless_data();
    void escapeRejectsModalAndClosesModeless();
    void modalityMovesToFrame();
    void rememberedGeometry_data();
    void rememberedGeometry();
    void firstSizeShowsTheForm_data();
    void firstSizeShowsTheForm();
    void storeDefaultSizeAsksFirst_data();
    void storeDefaultSizeAsksFirst();
    void borderStopsAtMinimumWidth();
    void notResizableIgnoresBorders();
    void headerDragsUnlessMaximized();
    void dragFollowsThePointerThroughLateMoves_data();
    void dragFollowsThePointerThroughLateMoves();
    void longTitleElidedWithToolTip();
    void unskinnedUsesOwnTitle();
};

class MessageBoxTest : public QObject
{
    Q_OBJECT
private slots:
    // The data slot comes just before its test, which keeps the run order readable; QtTest matches
    // the two by name, not by position.
    void buttonsAndResults_data();
    void buttonsAndResults();
    void escapeReturnsZero();
    void returnAnswersTheKeyboardsButton_data();
    void returnAnswersTheKeyboardsButton();
    void focusFrameLeavesLabelClear_data();
    void focusFrameLeavesLabelClear();
};

class InputDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void getInteger_data();
    void getInteger();
    void getTextOkAndCancel();
    void typingReplacesTheOfferedText_data();
    void typingReplacesTheOfferedText();
    void getItemReturnsIndexEvenWhenCancelled();
    void getDateTimeCancelledKeepsValue();
    void checkBoxEnablesEditorAndIsWrittenOnOk_data();
    void checkBoxEnablesEditorAndIsWrittenOnOk();
    void checkBoxStandsBesideItsEditor_data();
    void checkBoxStandsBesideItsEditor();
};

class SkinnedDockTest : public QObject
{
    Q_OBJECT
private slots:
    void renameAsksAndEmitsOnce_data();
    void renameAsksAndEmitsOnce();
    void pinLimitsFeatures();
    void floatingShowsBordersAndHidesPin_data();
    void floatingShowsBordersAndHidesPin();
    void dockToTheRight();
    void hideButtonMenuHidesDock();
    void closeButtonOnlyEmits();
    void floatingHeaderDragsDock();
    void longNameGivesWayToButtons();
    void laterContentTakesTheFramesPlace_data();
    void laterContentTakesTheFramesPlace();
};

class SmallDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void waitDialogStartsWithDefaults();
    void addFolder_data();
    void addFolder();
    void addFolderOffersDefaultPriority();
    void changePassword_data();
    void changePassword();
    void aboutClosesOnClick();
    void backgroundCentresPicture_data();
    void backgroundCentresPicture();
};

// Only this class declares init and cleanup, so only its tests get set-up and tear-down around
// each run.
class SkinsTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, and once per row for a data-driven one; cleanup
    // follows each of those runs.
    void init();
    void cleanup();
    void builtInsOnlyWithEmptyFolder();
    void userSkinsAndPreferredName_data();
    void userSkinsAndPreferredName();
    void appliedSheetIsSharedThenSkin_data();
    void appliedSheetIsSharedThenSkin();
    void saveWritesUserSkinsAndRemovesDeleted();
    void failedWriteKeepsOtherSkins();
    void unsafeNamesAreRefused_data();
    void unsafeNamesAreRefused();
    void userFolderFollowsXdgDataHome();
    void styleIsPlastiqueOrFusion();
    void tabsReadInEverySkin_data();
    void tabsReadInEverySkin();
    void oneLineRowsMeasureAsTheStyle();
    void splashReadsInEverySkin_data();
    void splashReadsInEverySkin();
    void extensionButtonsShowTheirMark_data();
    void extensionButtonsShowTheirMark();
    void fileDialogButtonsShowTheirIcons_data();
    void fileDialogButtonsShowTheirIcons();
    void checkBoxesRead_data();
    void checkBoxesRead();
    void rowsRead_data();
    void rowsRead();
    void focusShowsInEverySkin_data();
    void focusShowsInEverySkin();
    void headerTitlesShowWhole_data();
    void headerTitlesShowWhole();
};
