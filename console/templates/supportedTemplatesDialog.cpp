/*
 * Shows the console's templates in a list, each row the template's name and UID, with a yes or no
 * icon marking whether a comma-separated UID string names it. The constructor builds the skinned
 * form once. Each setSupportedTemplates call replaces the sorted proxy over the shared model and
 * rebuilds the list items from it.
 */
#include "supportedTemplatesDialog.h"

#include "templatesModel.h"

#include <QListWidget>
#include <QVBoxLayout>

supportedTemplatesDialog::supportedTemplatesDialog(QAbstractItemModel *templates, const QIcon &yesIcon,
                                                   const QIcon &noIcon, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_templates(templates), m_yes(yesIcon), m_no(noIcon)
{
    QDialog *form = innerDialog;
    form->setObjectName(QStringLiteral("supportedTemplatesClass"));
    form->setWindowModality(Qt::ApplicationModal);
    form->setModal(true);
    form->resize(385, 336);
    form->setWindowTitle(tr("Supported templates"));
    auto *layout = new QVBoxLayout(form);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_list = new QListWidget(form);
    m_list->setObjectName(QStringLiteral("listWidget"));
    layout->addWidget(m_list);
    setDefaultSizeButtonVisible(true);
    setResizable(true);
    setDialogName(QStringLiteral("supportedTemplates"));
    applySkin();
}

void supportedTemplatesDialog::setSupportedTemplates(const QString &uids)
{
    // A fresh sorted view for each call; the previous one goes with it.
    for (templatesProxyModel *old : findChildren<templatesProxyModel *>())
        delete old;
    auto *sorted = new templatesProxyModel(this);
    sorted->setSourceModel(m_templates);
    // Column 1 of templatesModel is the name, so rows go by name, compared locale-aware by
    // templatesProxyModel::lessThan.
    sorted->sort(1, Qt::AscendingOrder);

    m_list->clear();
    // Parts are kept as written: "3, 7" splits into "3" and " 7", so UID 7 gets the no icon.
    const QStringList supported = uids.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (int row = 0; row < sorted->rowCount(); ++row) {
        const QVariant uid = sorted->index(row, 0).data(Qt::DisplayRole);
        const QString name = sorted->index(row, 1).data(Qt::DisplayRole).toString();
        // Rows whose UID is not a positive integer are left out, e.g. UID 0, or a value toInt
        // cannot read, which gives 0.
        if (uid.toInt() <= 0)
            continue;
        auto *item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(name, uid.toString()), m_list);
        item->setIcon(supported.contains(uid.toString()) ? m_yes : m_no);
    }
}
