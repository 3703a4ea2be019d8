/*
 * Declares a skinned dialog for the size test of a frames check. Paired setters and getters carry
 * its state: whether the size is checked, whether range mode is on, and the exact, minimum and
 * maximum sizes as unsigned 64-bit values.
 */
#pragma once

#include "QSkinnedDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The size test of a frames check: off, an exact size, or a range.
class FramesCheckPrefs : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit FramesCheckPrefs(QWidget *parent = nullptr);

    void setCheckSize(bool on);
    void setRangeMode(bool on);
    void setExactSize(quint64 size);
    void setMinimumSize(quint64 size);
    void setMaximumSize(quint64 size);
    bool isSizeChecked() const;
    bool isRangeMode() const;
    quint64 exactSize() const;
    quint64 minimumSize() const;
    quint64 maximumSize() const;

private slots:
    // A private slot, so only connections made inside the class can call it.
    void updateButtons();

private:
    QCheckBox *m_checkSize = nullptr;
    QRadioButton *m_exactMatch = nullptr;
    QRadioButton *m_rangeMatch = nullptr;
    QLineEdit *m_framesSize = nullptr;
    QLineEdit *m_framesMin = nullptr;
    QLineEdit *m_framesMax = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
};
