#pragma once

#include <QWidget>

// The title of a skinned dialog's header, elided at the right; the whole
// title becomes the tool tip when it does not fit.
class QHeaderLabel : public QWidget
{
    Q_OBJECT
public:
    explicit QHeaderLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
