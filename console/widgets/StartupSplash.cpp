#include "StartupSplash.h"

#include "RovaneTexts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Room between the build line, the step line and the picture's edges.
constexpr int Margin = 5;
} // namespace

// The colour of the logo's lettering.
const QColor StartupSplash::TextColour(230, 230, 230);

StartupSplash::StartupSplash(const QPixmap &picture) : QSplashScreen(picture)
{
    m_buildLabel = new QLabel(buildText(), this);
    m_buildLabel->setObjectName(QStringLiteral("splashBuildLabel"));
    // The line keeps to the band under the logo whatever font a skin gives.
    m_buildLabel->setStyleSheet(
        QStringLiteral("* { color: %1; background: transparent; font-size: 11px; }").arg(TextColour.name()));
    m_buildLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A wide font family breaks the line in two rather than widening the splash.
    m_buildLabel->setWordWrap(true);
    // At the foot of the picture, under the logo's lettering and above the
    // step line; a skin's larger font moves it up rather than cutting it.
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->addStretch();
    m_layout->addWidget(m_buildLabel);
    keepStepLineClear();
}

QString StartupSplash::buildText()
{
    return tr("%1 - Release Build %2 %3")
        .arg(RovaneTexts::release(), QStringLiteral("10443"), QStringLiteral("Thu Apr 13 09:58:24 2017"));
}

void StartupSplash::showProgress(const QString &text)
{
    showMessage(text, Qt::AlignLeft | Qt::AlignBottom, TextColour);
    QCoreApplication::processEvents();
}

void StartupSplash::changeEvent(QEvent *event)
{
    QSplashScreen::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepStepLineClear();
}

// The step line is painted in the bottom margin of the picture.
void StartupSplash::keepStepLineClear()
{
    m_layout->setContentsMargins(Margin, 0, Margin, Margin + fontMetrics().height() + Margin);
}
