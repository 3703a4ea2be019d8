#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QHeaderLabel;
class QSkinnedDialogHeader;
class QSkinnedDialogBorder;
class FramelessPlacement;

// Base of every dialog of the console. It draws its own frame (a header with
// the title and small buttons, and thin resize borders) that the style sheet
// dresses. A subclass builds its form on innerDialog, sets its options and
// calls applySkin() last. The geometry can be remembered per dialog name.
class QSkinnedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QSkinnedDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                            bool resizable = true);
    ~QSkinnedDialog() override;

    void setDialogName(const QString &name);
    QString dialogName() const { return m_dialogName; }
    void setDefaultSizeButtonVisible(bool visible);
    void setRefreshButtonVisible(bool visible);
    void setResizable(bool resizable);
    bool isResizable() const { return m_resizable; }
    bool isSkinned() const { return m_skinned; }

    // Builds the frame around innerDialog and applies the remembered geometry.
    void applySkin();

    // Sets the title of the header (skinned) or of the window (unskinned).
    void setWindowTitle(const QString &title);
    QString headerTitle() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void setVisible(bool visible) override;

    // The settings key under which a dialog name's geometry is kept.
    static QString geometryKey(const QString &dialogName);

public slots:
    void reloadDefaultSize();

signals:
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The dialog on which the subclass builds its form.
    QPointer<QDialog> innerDialog;

    // The work area of the screen the dialog opens on.
    QSize screenSize() const;

private slots:
    void mayClose();
    void setDefaults();
    void setRefresh();
    void setDefaultSize();

private:
    void closeOrReject();
    void giveKeyboardBack();
    void countForm();
    QSize formSizeAsBuilt() const;
    void fitFirstSize(const QSize &formSize);
    QSize withFrame(const QSize &formSize) const;

    QString m_dialogName;
    QGridLayout *m_frameLayout = nullptr;
    QHBoxLayout *m_headerLayout = nullptr;
    QHeaderLabel *m_headerLabel = nullptr;
    QSkinnedDialogHeader *m_header = nullptr;
    QSkinnedDialogBorder *m_borders[8] = {};
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_storeDefaultSizeButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QIcon m_closeIcon;
    QIcon m_storeDefaultSizeIcon;
    QIcon m_refreshIcon;
    bool m_skinned;
    bool m_storeDefaultSizeButtonVisible = false;
    bool m_refreshButtonVisible = false;
    bool m_resizable;
    FramelessPlacement *m_placement = nullptr;
    bool m_shownOnce = false;
    bool m_geometryRestored = false;
    int m_borderWidth = 5;
};
