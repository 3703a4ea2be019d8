#pragma once

#include <QLinearGradient>
#include <QStyledItemDelegate>

class consolePreferences;

// Paints a job's progress column: a bar (per chunk when the job carries its
// chunks' states and the preferences ask for detail), a percentage, or both.
// Without preferences it paints in detail, as a bar, without folders.
class jobProgressDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit jobProgressDelegate(const consolePreferences *preferences, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The chunk state character shown at a pixel column of a bar of the
    // given width: each column samples one character, whatever the count.
    static char sampleStatus(const QByteArray &states, int column, int width);

private:
    const QGradient &chunkGradient(char status) const;
    static void fillVertical(QPainter *painter, const QRect &rect, const QGradient &stops);

    const consolePreferences *m_preferences;
    QLinearGradient m_onHold;
    QLinearGradient m_submitted;
    QLinearGradient m_completed;
    QLinearGradient m_warnings;
    QLinearGradient m_other;
    QLinearGradient m_running;
    QLinearGradient m_done;
};
