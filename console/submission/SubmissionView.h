#pragma once

#include "SubmissionDefaults.h"

#include <ExtGroupBoxPropertyBrowser.h>

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class ExtVariantFactory;
class ExtVariantManager;
class QAbstractItemModel;
class QtProperty;
class QtVariantProperty;
class SubmissionPrompts;
class DispatcherSession;
class job;
class jobsBaseModel;
class templatesProxyModel;

namespace SubmissionFixedFields {
struct Field;
}

namespace RTemplateEngine {
class RManager;
class RTemplate;
class RTemplateItem;
} // namespace RTemplateEngine

// The form a job is filled in through: fixed groups every job has, the
// template's logic group and one field per template item. Behind it stands
// one job that the fields are loaded from and written back into; Submit and
// Edit send that job to the dispatcher.
class SubmissionView : public ExtGroupBoxPropertyBrowser
{
    Q_OBJECT

public:
    // The narrowest the form goes, its value column included.
    static constexpr int MinimumWidth = 300;

    SubmissionView(int firstId, int secondId, RTemplateEngine::RManager *manager,
                   QAbstractItemModel *templates, DispatcherSession &session,
                   SubmissionPrompts &prompts, const SubmissionDefaults &defaults,
                   QWidget *parent = nullptr);
    ~SubmissionView() override;

    int firstId() const { return m_firstId; }
    int secondId() const { return m_secondId; }
    job *currentJob() const { return m_job; }
    ExtVariantManager *propertyManager() const { return m_manager; }
    // The editors' factory: the console gives it the pools chooser's names
    // and the command-line presets manager.
    ExtVariantFactory *editorFactory() const { return m_factory; }
    // The queue the Edit slot clears the edited job's chunks in (optional).
    void setJobsModel(jobsBaseModel *model) { m_jobsModel = model; }
    // The queue folder Submit places the job in when no holder shows the
    // panel (-1: the queue root).
    void setTargetFolderId(int id) { m_targetFolderId = id; }

    // A top-level field or group of the sheet by its label, first match
    // in sheet order (null when absent).
    QtVariantProperty *fieldByLabel(const QString &label) const;
    QtVariantProperty *templateField(const QString &itemName) const;
    QStringList templateIds() const { return m_templateIds; }
    bool fieldEventsEnabled() const { return m_fieldEventsEnabled; }
    // The user changed a field since the last job was loaded.
    bool edited() const { return m_edited; }
    // A form carried from another panel keeps the user's edits as edits.
    void setEdited(bool edited) { m_edited = edited; }

    void newJob();
    void applyTemplateDefaults();
    void buildFixedGroups();
    QtVariantProperty *makeFixedField(const SubmissionFixedFields::Field &field);
    void buildTemplateSection(int templateId);
    void clearTemplateSection();
    void clearAll();
    void loadJobIntoFields();
    void loadFixedFields();
    void reloadJobFields(int templateId);
    void loadJob(const job *source);

    void buildJobFromFields();
    void storeFixedFields();
    bool validateSubmission();
    bool checkFixedFields();
    bool checkMandatoryFields();
    bool checkNetworkPath(const QString &path);
    bool checkLogic(int packetType);

    // The logic group of the current template and its fields by label.
    QtProperty *logicGroup() const { return m_logicGroup; }
    QtProperty *frameCheckGroup() const { return m_frameCheckGroup; }
    QtProperty *movieAssemblerGroup() const { return m_movieGroup; }
    QtVariantProperty *logicField(const QString &label) const;
    void setLogicValue(const QString &label, const QVariant &value);
    void showFrameCheckGroup(bool show);
    void showMovieAssemblerGroup(bool show);
    void updateAspectRatio();
    void loadLogicFields();
    void storeLogicFields(RTemplateEngine::RTemplate *templ);

    QString itemAttributeName(int templateId, const QString &itemName) const;
    int choiceIndex(int templateId, const QString &itemName, const QString &value) const;
    QString choiceValue(int templateId, const QString &itemName, int index) const;

Q_SIGNALS:
    // A field event of a template handler, addressed by the item's name so
    // that a rebuild in between cannot leave it pointing at a freed field.
    void fieldEvent(const QString &itemName, const QVariant &value, int activation);

public Q_SLOTS:
    void submit();
    void edit();
    void rebuild();
    void updateTemplates();
    void propertyChanged(QtProperty *property);
    void valueChanged(QtProperty *property, const QVariant &value);
    void activatorChanged(QtProperty *property, const QVariant &value);
    void restoreFieldsEvents(const QString &itemName, const QVariant &value, int activation);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct FixedField;
    QtVariantProperty *addField(QtProperty *group, const QString &label, int type,
                                const QString &description, bool activator);
    void addTemplateItemProperty(int templateId, RTemplateEngine::RTemplateItem *item,
                                 QtProperty *group);
    // The logic option groups (SubmissionLogic.cpp).
    void buildLogicGroup(int logic);
    void buildSingleHostGroup();
    void buildBroadcastGroup();
    void buildMultiframeGroup(RTemplateEngine::RTemplate *templ);
    void buildImageSlicingGroup(RTemplateEngine::RTemplate *templ);
    // Widens the label column until the logic group's labels show whole.
    void fitLogicLabels();
    // An image slicing job takes two slices at least: a packet size that
    // suits another logic (one frame a chunk) is not offered for it.
    static constexpr int MinimumSlices = 2;
    static constexpr int DefaultSlices = 4;
    void offerAcceptedSlices();
    QtProperty *makeLogicGroup(const QString &label, const QString &description, QtProperty *after);
    QtVariantProperty *addLogicField(QtProperty *group, const QString &label, int type, const QString &description,
                                     bool activator = false);
    QtVariantProperty *addLogicEnum(QtProperty *group, const QString &label, const QStringList &names,
                                    const QString &description);
    void dropLogicGroup(QtProperty *&group);
    void logicFieldChanged(QtProperty *property);
    void loadMultiframeFields();
    void loadFrameCheckFields();
    void loadMovieAssemblerFields();
    void loadImageSlicingFields(RTemplateEngine::RTemplate *templ);
    void storeMultiframeFields();
    QString jobAttribute(const QString &name, const QString &fallback = QString(), bool *state = nullptr) const;
    void setJobAttribute(const QString &name, const QString &value, bool state, bool substitution);
    void runFieldHandler(QtProperty *property, const QVariant &value, bool activator);
    bool isActive(QtProperty *property) const;
    int targetFolderId() const;
    void sendJob(int code);

    RTemplateEngine::RManager *m_templates;
    DispatcherSession &m_session;
    SubmissionPrompts &m_prompts;
    SubmissionDefaults m_defaults;
    int m_firstId;
    int m_secondId;
    int m_targetFolderId = -1;
    jobsBaseModel *m_jobsModel = nullptr;
    job *m_job = nullptr;
    ExtVariantManager *m_manager;
    ExtVariantFactory *m_factory;
    templatesProxyModel *m_proxy;
    QStringList m_templateNames;
    QStringList m_templateIds;
    bool m_fieldEventsEnabled = false;
    bool m_edited = false;

    QList<QtProperty *> m_fixedGroups;
    QtProperty *m_templateGroup = nullptr;
    QtProperty *m_logicGroup = nullptr;
    // The template whose logic and items the form shows; -1 for none.
    int m_sectionTemplateId = -1;
    QtProperty *m_frameCheckGroup = nullptr;
    QtProperty *m_movieGroup = nullptr;
    QHash<QString, QtVariantProperty *> m_logic;  // logic fields by label
    QtVariantProperty *m_engine = nullptr;
    QtVariantProperty *m_additionalFlags = nullptr;
    QHash<QString, QtVariantProperty *> m_fixed;  // by label; actions by attribute
    QMap<QString, QtVariantProperty *> m_itemProperties;  // by item name
};
