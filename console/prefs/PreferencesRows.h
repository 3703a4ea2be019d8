#pragma once

#include <QList>

class QFlowLayout;
class QWidget;

// Rows of the preferences pages that narrow to a small screen.
namespace PreferencesRows {

// Fields that stay side by side, as one piece of a wrapping row.
QWidget *together(QWidget *parent, const QList<QWidget *> &fields);

// A row of pieces that wraps onto more lines where the page is narrower
// than the row: the page narrows to a small screen without a sideways
// scroll bar. With `sameWidth`, the pieces line up in columns.
QFlowLayout *wrappingRow(const QList<QWidget *> &pieces, bool sameWidth = false);

} // namespace PreferencesRows
