#pragma once

#include <QScrollArea>

// The pages of a dialog beside its page list: on a screen too small for
// them they scroll, and the page list beside them stays in place; where the
// screen holds them, the dialog takes their whole size and nothing scrolls.
// A page scrolls sideways only where it cannot narrow to the screen. The
// area lets the dialog's ground show through, so its pages read in every
// skin. A page chosen from a stack of pages opens at its top.
class PageScrollArea : public QScrollArea
{
public:
    // Takes `pages` (a stack of pages, or a single one) as its content.
    PageScrollArea(QWidget *pages, QWidget *parent);

    // The pages' whole size: nothing scrolls where it is given.
    QSize sizeHint() const override;
    // A few fields wide and high.
    QSize minimumSizeHint() const override;
};
