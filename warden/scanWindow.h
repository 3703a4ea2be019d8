#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class scanWindowClass;
}

// The progress window of an engine scan: the folder being searched and a
// way to stop.
class scanWindow : public QDialog
{
    Q_OBJECT
public:
    // Longer paths are shown as their first and last 40 characters.
    static constexpr int MaxShownPath = 80;

    explicit scanWindow(QWidget *parent = nullptr);
    ~scanWindow() override;

    void setPath(const QString &path);
    QString shownPath() const;
    // Asks whether to stop the search; true on Yes.
    bool confirmStop();
    // Asks whether to accept a match; true on Yes.
    static bool askAcceptMatch(QWidget *parent, const QString &name, const QString &path);

    // Set once the user confirmed stopping; never cleared.
    bool aborted = false;

public slots:
    void abortPressed();
    // Escape asks as the close button does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QScopedPointer<Ui::scanWindowClass> ui;
};
