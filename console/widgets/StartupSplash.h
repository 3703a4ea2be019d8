#pragma once

#include <QColor>
#include <QSplashScreen>

class QLabel;
class QVBoxLayout;

// The picture shown while the console sets itself up, with the build line
// under the logo and each step of the set-up along the bottom edge, both in
// the picture's own light text colour on its dark ground.
class StartupSplash : public QSplashScreen
{
    Q_OBJECT
public:
    explicit StartupSplash(const QPixmap &picture);

    // Shows one step and lets the screen repaint it at once.
    void showProgress(const QString &text);

    QLabel *buildLabel() const { return m_buildLabel; }

    static QString buildText();
    static const QColor TextColour;

protected:
    void changeEvent(QEvent *event) override;

private:
    void keepStepLineClear();

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_buildLabel = nullptr;
};
