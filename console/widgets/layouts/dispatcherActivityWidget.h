#pragma once

#include <QPixmap>
#include <QVector>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

// Status-bar picture that turns while the dispatcher reports its selection
// status as true (it is handing out work) and the connection is fully up.
// Runs through 24 frames, one every 75 ms; rests on the first frame.
class dispatcherActivityWidget : public QWidget
{
    Q_OBJECT

public:
    using Condition = std::function<bool()>;

    explicit dispatcherActivityWidget(QWidget *parent = nullptr);

    // Asked at every tick whether the picture turns; the console answers
    // from its server status and connection state. Without one it rests.
    void setAnimationCondition(Condition condition) { m_condition = std::move(condition); }

    // 0 for the first frame.
    int frameIndex() const { return m_index; }
    static constexpr int frameCount = 24;

private slots:
    void updateFrame();

private:
    QVector<QPixmap> m_frames;
    int m_index = 0;
    QLabel *m_label;
    QTimer *m_timer;
    Condition m_condition;
};
