#pragma once

#include <QCheckBox>
#include <QLabel>

// A check box whose text goes on over more lines where its place is
// narrower than the text: a long caption does not make its page scroll
// sideways on a small screen. Where the text fits on one line it is the
// plain check box.
class WrappingCheckBox : public QCheckBox
{
public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

    // As narrow as its longest word.
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the box takes beside its text: the indicator, the spacing, the
    // style's padding.
    int besideText() const;
    QRect textArea(int width) const;
    bool wraps() const;
    // The text's width and its longest word's, measured once per text and
    // font: layouts ask for them many times while a dialog opens.
    struct Measures
    {
        QString text;
        QFont font;
        int textWidth = 0;
        int longestWord = 0;
    };
    const Measures &measures() const;

    mutable Measures m_measures;
    mutable bool m_measured = false;
};

// A caption beside a field that goes on over more lines where its place is
// narrower than the text; where there is room it keeps to one line.
class WrappingLabel : public QLabel
{
public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    // The one-line width, measured once per text and font.
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable int m_lineWidth = -1;
};
