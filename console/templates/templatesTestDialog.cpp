#include "templatesTestDialog.h"

#include "TemplateTestPanel.h"
#include "templatesModel.h"

#include <RovaneTexts.h>

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RPropertiesMap.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateException.h>

#include <QFontInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

using RTemplateEngine::RTemplate;

namespace {

// QScrollArea takes its content's hint once and keeps it; the dialog is
// built while the panel is still empty, and would open at that size.
class PanelScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const int line = fontMetrics().height();
        QSize hint(frame, frame);
        if (widget())
            hint += widget()->sizeHint();
        const int bar = verticalScrollBar()->sizeHint().width();
        const QSize bound(36 * line, 24 * line);
        // A form taller than the bound scrolls: its bar takes no width from it.
        if (hint.height() > bound.height())
            hint.rwidth() += bar;
        return hint.boundedTo(bound + QSize(bar, 0));
    }
};

} // namespace

templatesTestDialog::templatesTestDialog(RTemplateEngine::RManager *manager, QWidget *parent,
                                         TemplateTestPanel *panel)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_manager(manager)
    , m_model(new templatesModel(manager, this))
    , m_panel(panel ? panel : new TemplateFieldsPanel)
{
    QDialog *form = innerDialog;
    form->setObjectName(QStringLiteral("templatesTestDialogClass"));
    form->setWindowTitle(tr("Template test"));
    auto *layout = new QVBoxLayout(form);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    if (QWidget *header = m_panel->headerBar()) {
        const int height = QFontInfo(font()).pixelSize() + 8;
        header->setMinimumSize(10, height);
        header->setMaximumSize(65535, height);
        layout->addWidget(header);
    }
    m_scroll = new PanelScrollArea(form);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_panel);
    // Room the window gains goes to the form, not to the command lines.
    layout->addWidget(m_scroll, 1);
    m_build = new QPushButton(tr("Build command lines"), form);
    m_build->setObjectName(QStringLiteral("buildCommandLines"));
    layout->addWidget(m_build);
    m_output = new QTextEdit(form);
    m_output->setObjectName(QStringLiteral("output"));
    m_output->setReadOnly(true);
    m_output->hide();
    layout->addWidget(m_output);
    connect(m_build, &QPushButton::clicked, this, &templatesTestDialog::simulateCmd);

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("templatesEditorTest"));
    applySkin();
}

void templatesTestDialog::showTemplate(int uid)
{
    m_uid = uid;
    m_model->reset();
    m_panel->showTemplate(m_manager, uid);
    // The filled form asks for more room than the empty one did.
    m_scroll->updateGeometry();
}

QString templatesTestDialog::output() const
{
    return m_output->toPlainText();
}

void templatesTestDialog::simulateCmd()
{
    const auto keepForm = qScopeGuard([this, room = m_output->isVisible() ? m_output->height() : 0] {
        growForOutput(room);
    });
    m_output->show();
    RClientLib::RJob *job = new RClientLib::RJob;
    m_panel->buildJob(*job);
    QString text;
    RTemplate *templ = m_manager ? m_manager->getTemplate(job->getTemplateID()) : nullptr;
    if (!templ) {
        job->Release();
        m_output->setPlainText(QString());
        return;
    }
    struct Platform
    {
        int code;
        const char *name;
    };
    static const Platform platforms[] = {{1, "Windows"}, {4, "Mac"}, {2, "Linux"}};
    for (const Platform &platform : platforms) {
        const RTemplateEngine::RTemplatePlatform *record = templ->getPlatform(platform.code);
        if (!record || !record->getEnabledByDefault())
            continue;
        text += QStringLiteral("Platform: ") + QLatin1String(platform.name) + QLatin1Char('\n');
        RClientLib::RChunk *chunk = new RClientLib::RChunk;
        RClientLib::RPropertiesMap preferences;
        const bool python = templ->isPythonTemplate();
        if (python)
            m_manager->acquirePython();
        try {
            text += templ->buildCommandLine(platform.code, *job, *chunk, preferences, 0);
        } catch (const RTemplateEngine::RTemplateException &) {
            if (python) {
                const QString error = m_manager->getPyExceptionStr();
                m_manager->releasePython();
                chunk->Release();
                templ->Release();
                job->Release();
                QMessageBox::critical(this, RovaneTexts::title(), tr("Template error: %1").arg(error));
                return;
            }
        }
        if (python)
            m_manager->releasePython();
        chunk->Release();
        text += QStringLiteral("\n\n\n");
    }
    templ->Release();
    job->Release();
    m_output->setPlainText(text);
    fitOutput();
}

// Every platform's command line shows without scrolling, as far as a
// third of the screen allows: the panel above gives way.
void templatesTestDialog::fitOutput()
{
    QTextDocument *document = m_output->document();
    const int frame = 2 * m_output->frameWidth();
    document->setTextWidth(qMax(m_output->viewport()->width(), m_scroll->width() - frame));
    // The style's borders and padding come on top of the frame: a line's
    // height covers them.
    const int needed = int(std::ceil(document->size().height())) + frame
                       + m_output->fontMetrics().lineSpacing();
    const QScreen *shown = screen();
    const int bound = shown ? shown->availableGeometry().height() / 3 : needed;
    // Just that height: room the window gains goes to the form.
    m_output->setFixedHeight(qMin(needed, bound));
}

// The command lines come in under the form: the window grows by the room
// they take beyond `room`, as far as the screen allows, so the form keeps
// its rows.
void templatesTestDialog::growForOutput(int room)
{
    const int more = m_output->minimumHeight() - room;
    if (more <= 0)
        return;
    const QScreen *shown = screen();
    const int bound = shown ? qMax(shown->availableGeometry().height(), height()) : height() + more;
    resize(width(), qMin(height() + more, bound));
}
