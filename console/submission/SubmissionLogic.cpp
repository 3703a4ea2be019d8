// The option group of the current template's logic (multiframe, image
// slicing, broadcast, single host) with its two multiframe sub-groups: how
// each is built, filled from the panel's job, written back and checked.
#include "SubmissionView.h"

#include "NetworkPath.h"
#include "SubmissionPrompts.h"
#include "SubmissionSupport.h"

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <jobs/job.h>
#include <rframework/RFileSystem.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateLogicParts.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMetaObject>

using RTemplateEngine::RTemplate;
using namespace SubmissionSupport;

namespace {

// Entries line up with the positions of the "Check for missing frames" enum (None, Scene, Chunk),
// and the name at the chosen position is what gets written to the job's frame_check attribute.
const char *const kFrameCheckNames[] = {"", "Scene", "Chunk"};
// Entries line up with the positions of the "File check" enum, and the name at the chosen position
// is written to check_file; loadFrameCheckFields maps these same names back to positions 1 and 2.
const char *const kFileCheckNames[] = {"", "Size", "Size limits"};

// Any logic value other than image slicing, broadcast or single host is treated as multiframe, so
// an unknown value still gets the multiframe group, loader, store and checks.
int logicKind(int logic)
{
    return logic == RTemplate::ImageSlicing || logic == RTemplate::Broadcast || logic == RTemplate::SingleHost
               ? logic
               : RTemplate::Multiframe;
}

// Each format pair holds a shown name first and a stored value second; only the first parts go
// into the enum, and their order is what formatIndex and storeLogicFields count positions in.
QStringList descriptions(const RTemplateEngine::RTemplateImageSlicing::FileFormats &formats)
{
    QStringList names;
    for (const auto &format : formats)
        names.append(format.first);
    return names;
}

// Finds a format by its stored value (the pair's second part). When nothing matches, including an
// absent attribute, it returns 0, so the first listed format is selected.
int formatIndex(const RTemplateEngine::RTemplateImageSlicing::FileFormats &formats, const QString &value)
{
    for (int i = 0; i < formats.size(); ++i)
        if (formats.at(i).second == value)
            return i;
    return 0;
}

} // namespace

// Returns the fallback when the job has no such attribute and then also reports the state as
// false; when the attribute is found, the state comes from the job's own lookup.
QString SubmissionView::jobAttribute(const QString &name, const QString &fallback, bool *state) const
{
    QString value;
    bool found = m_job->attributeString(name, value, state);
    if (!found && state)
        *state = false;
    return found ? value : fallback;
}

void SubmissionView::setJobAttribute(const QString &name, const QString &value, bool state, bool substitution)
{
    m_job->setAttributeString(name, value, state, substitution);
}

// Returns null when no field with that label is registered, so every caller must test the result.
QtVariantProperty *SubmissionView::logicField(const QString &label) const
{
    return m_logic.value(label);
}

void SubmissionView::setLogicValue(const QString &label, const QVariant &value)
{
    // The form may show another logic than the job's, or a template without
    // the option: a missing field takes nothing.
    if (QtVariantProperty *field = logicField(label))
        field->setValue(value);
}

// Registers the field under its label, and lookups go by label alone. If a later field has the
// same label, it replaces the earlier one in lookups. "Maximum instances" exists both in the
// multiframe and the image slicing group, but only one of those groups is built at a time.
QtVariantProperty *SubmissionView::addLogicField(QtProperty *group, const QString &label, int type,
                                                 const QString &description, bool activator)
{
    QtVariantProperty *field = addField(group, label, type, description, activator);
    m_logic.insert(label, field);
    return field;
}

// The new enum always starts at position 0, which is what the loaders keep whenever the job holds
// no value of its own.
QtVariantProperty *SubmissionView::addLogicEnum(QtProperty *group, const QString &label, const QStringList &names,
                                                const QString &description)
{
    QtVariantProperty *field = addLogicField(group, label, QtVariantPropertyManager::enumTypeId(), description);
    field->setAttribute(QStringLiteral("enumNames"), names);
    field->setValue(0);
    return field;
}

// The group goes into the browser right after the given property, which is how the frame check and
// movie sub-groups appear directly below the logic group.
QtProperty *SubmissionView::makeLogicGroup(const QString &label, const QString &description, QtProperty *after)
{
    QtVariantProperty *group = m_manager->addProperty(QtVariantPropertyManager::groupTypeId(), label);
    group->setStatusTip(description);
    group->setToolTip(description);
    insertProperty(group, after);
    return group;
}

// The template is held only while the group is built. It may be null (no template for the job's
// ID), and the multiframe and image slicing builders then leave out the optional fields that
// depend on it.
void SubmissionView::buildLogicGroup(int logic)
{
    // A held template that is null still builds a group; its kind then comes from the passed logic
    // alone.
    HeldTemplate templ(m_templates, m_job->getTemplateID());
    switch (logicKind(logic)) {
    case RTemplate::SingleHost:
        buildSingleHostGroup();
        break;
    case RTemplate::Broadcast:
        buildBroadcastGroup();
        break;
    case RTemplate::ImageSlicing:
        buildImageSlicingGroup(templ.get());
        break;
    default:
        buildMultiframeGroup(templ.get());
        break;
    }
    // Labels are measured only after the group holds all its fields, so the widest label counts.
    fitLogicLabels();
}

// The logic group's labels are the panel's own short names; a skin with a
// wider font would cut them at the default label width, so the column grows
// to show them whole (it never shrinks here: a width the user dragged wider stays).
void SubmissionView::changeEvent(QEvent *event)
{
    ExtGroupBoxPropertyBrowser::changeEvent(event);
    // A change of skin brings its font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitLogicLabels();
}

// The label column grows to the widest label of the logic group only. For example, with a widest
// label of 140 px and a current label width of 120, the width becomes 141; with a current width of
// 200, nothing changes.
void SubmissionView::fitLogicLabels()
{
    if (!m_logicGroup)
        return;
    // Polishing first makes fontMetrics reflect the style's font rather than the font before the
    // style applied.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (QtProperty *field : m_logicGroup->subProperties())
        widest = qMax(widest, metrics.horizontalAdvance(field->propertyName()));
    // One pixel more: a label's right edge may hold antialiased pixels.
    const int needed = widest + 1;
    if (needed > labelWidth())
        setLabelWidth(needed);
}

void SubmissionView::buildSingleHostGroup()
{
    // The default address is only shown until loadLogicFields replaces it with the job's
    // target_host, or with "*" when the job has none.
    m_logicGroup = makeLogicGroup(tr("Single host options"), tr("Single host common parameters"), m_fixedGroups.value(0));
    addLogicField(m_logicGroup, QStringLiteral("Delegated host"), QVariant::String,
                  tr("Specifies the target host by name or by IP address"))
        ->setValue(QStringLiteral("127.0.0.1"));
}

void SubmissionView::buildBroadcastGroup()
{
    // Position 0 ("Single instance") is stored as single_instance "1", and position 1 is stored as
    // "0".
    m_logicGroup = makeLogicGroup(tr("Broadcast options"), tr("Broadcast job common parameters"), m_fixedGroups.value(0));
    addLogicEnum(m_logicGroup, QStringLiteral("Packet type"), {tr("Single instance"), tr("Every instance")},
                 tr("Specifies if you want to broadcast to every instance or once per IP address"));
}

void SubmissionView::buildMultiframeGroup(RTemplate *templ)
{
    // Packet size and maximum instances are always present; the missing frames check, the movie
    // option and the frames path mask exist only when the template enables them.
    m_logicGroup = makeLogicGroup(tr("Multiframe options"), tr("Multiframe jobs common parameters"), m_fixedGroups.value(0));
    QtVariantProperty *packet = addLogicField(m_logicGroup, QStringLiteral("Packet size"), QVariant::Int,
                                              tr("Specifies the number of frames to be grouped in each packet sent to an host"));
    // A packet of at least one frame is enforced by the editor; checkLogic checks the job's packet
    // size again for values written elsewhere.
    packet->setAttribute(QStringLiteral("minimum"), 1);
    packet->setAttribute(QStringLiteral("maximum"), 2147483647);
    packet->setValue(4);
    QtVariantProperty *instances = addLogicField(m_logicGroup, QStringLiteral("Maximum instances"), QVariant::Int,
                                                 tr("Specifies the maximum number of nodes to be used concurrently. 0 means unlimited"));
    instances->setAttribute(QStringLiteral("minimum"), 0);
    instances->setAttribute(QStringLiteral("maximum"), 2147483647);
    instances->setValue(0);
    // Without a template both flags stay false, so only packet size and maximum instances are
    // built.
    const bool frameCheck = templ && templ->getMultiframe().getEnableFrameCheck();
    const bool movie = templ && templ->getMultiframe().getEnableMovieAssembler();
    if (frameCheck)
        addLogicEnum(m_logicGroup, QStringLiteral("Check for missing frames"), {tr("None"), tr("Scene"), tr("Chunk")},
                     tr("Activates the missing frames check feature"));
    if (movie)
        addLogicField(m_logicGroup, QStringLiteral("Build movie from files sequence"), ExtVariantManager::yesNoTypeId(),
                      tr("Automatically schedule an FFMpeg job at the end of the current job"));
    // The frames path mask is needed by either feature, so it is built once when either one is
    // enabled. Its trailing true makes it an activator field, whose tick is stored as the
    // attribute's state.
    if (frameCheck || movie) {
        QtVariantProperty *mask = addLogicField(m_logicGroup, QStringLiteral("Frames path mask"),
                                                ExtVariantManager::filePathTypeId(),
                                                tr("Specifies the expected path and mask of a sample frame. Required for "
                                                   "the missing frames check feature"),
                                                true);
        mask->setAttribute(QStringLiteral("filePicker_filter"), QStringLiteral("All Files (*.*)"));
        mask->setAttribute(QStringLiteral("filePicker_folder"), false);
        // The picker remembers its last folder per template ID, so two templates don't share a
        // starting folder.
        mask->setAttribute(QStringLiteral("filePicker_pathKey"),
                           QStringLiteral("fileSelectorsCaches/Templates/%1/FramesPrefix").arg(m_job->getTemplateID()));
    }
}

void SubmissionView::buildImageSlicingGroup(RTemplate *templ)
{
    // The fields are inserted in the order they appear in the panel; both format enums are placed
    // between the slice count and the image size only when the template lists formats.
    m_logicGroup = makeLogicGroup(tr("Image slicing options"), tr("Frame's slicing common parameters"), m_fixedGroups.value(0));
    // Adds an integer field with an initial value; all later values come from
    // loadImageSlicingFields.
    auto integer = [this](const QString &label, const QString &description, int value) {
        addLogicField(m_logicGroup, label, QVariant::Int, description)->setValue(value);
    };
    integer(QStringLiteral("Frame number"), tr("Specifies the frame to be sliced"), 1);
    integer(QStringLiteral("Number of slices"), tr("Specifies the number of slices"), DefaultSlices);
    if (templ && !templ->getImageSlicing().getInputFileFormats().isEmpty())
        addLogicEnum(m_logicGroup, QStringLiteral("Slices format"),
                     descriptions(templ->getImageSlicing().getInputFileFormats()),
                     tr("Specifies the file format of the slices"));
    if (templ && !templ->getImageSlicing().getOutputFileFormats().isEmpty())
        addLogicEnum(m_logicGroup, QStringLiteral("Image format"),
                     descriptions(templ->getImageSlicing().getOutputFileFormats()),
                     tr("Specifies the file format of the slices"));
    integer(QStringLiteral("Image width"), tr("Specifies the final image width"), 640);
    integer(QStringLiteral("Image height"), tr("Specifies the final image height"), 480);
    addLogicField(m_logicGroup, QStringLiteral("Aspect ratio"), QVariant::Double,
                  tr("Where applicable, specifies the final image pixel aspect ratio"))
        ->setValue(double(1.333f));
    integer(QStringLiteral("Antialias overlap"),
            tr("Specify an additional number of pixels to render on the right border to fix antialiasing inaccuracy"), 4);
    addLogicField(m_logicGroup, QStringLiteral("Remove slices"), QVariant::Bool,
                  tr("Remove the slices files at the end of a successful assembling action"))
        ->setValue(false);
    addLogicField(m_logicGroup, QStringLiteral("Skip assembler"), QVariant::Bool, tr("Skip assembling phase on the Dispatcher"))
        ->setValue(false);
    integer(QStringLiteral("Maximum instances"),
            tr("Specifies the maximum number of nodes to be used concurrently. 0 means unlimited"), 0);
}

// A packet size below MinimumSlices is replaced by DefaultSlices, so a job switched to image
// slicing starts with a slice count that passes the image slicing check in checkLogic.
void SubmissionView::offerAcceptedSlices()
{
    if (m_job->getPacketSize() < MinimumSlices)
        m_job->setPacketSize(DefaultSlices);
}

// Deletes a sub-group and its fields. The caller's pointer is set to null first, so the group
// already reads as gone during the removal. Registry entries for the group's fields are then
// erased, so logicField never returns a deleted field. The group leaves the browser before the
// group and its children are deleted.
void SubmissionView::dropLogicGroup(QtProperty *&group)
{
    if (!group)
        return;
    QtProperty *doomed = group;
    group = nullptr;
    // The child list is copied before removal, as it is still needed for deletion afterwards.
    const QList<QtProperty *> children = doomed->subProperties();
    for (auto it = m_logic.begin(); it != m_logic.end();) {
        if (children.contains(it.value()))
            it = m_logic.erase(it);
        else
            ++it;
    }
    removeProperty(doomed);
    delete doomed;
    qDeleteAll(children);
}

// Hiding always drops the sub-group. Showing does nothing when the group already exists or there
// is no logic group to place it under, so repeated calls build it only once. A new group is filled
// from the job right away.
void SubmissionView::showFrameCheckGroup(bool show)
{
    BusyCursor busy;
    if (!show) {
        dropLogicGroup(m_frameCheckGroup);
        return;
    }
    if (m_frameCheckGroup || !m_logicGroup)
        return;
    m_frameCheckGroup = makeLogicGroup(tr("Frame checking options"), tr("Frame check commmon parameters"), m_logicGroup);
    // Recursion depth starts at 0 here, but the loader's fallback of "1" replaces it whenever the
    // job has no recursion attribute.
    addLogicField(m_frameCheckGroup, QStringLiteral("Recursion depth"), QVariant::Int,
                  tr("Specifies the maximum number of times a group of frames can be requeued"))
        ->setValue(0);
    addLogicEnum(m_frameCheckGroup, QStringLiteral("File check"), {tr("None"), tr("Exact match"), tr("Size boundaries")},
                 tr("Sets the file checking mode"));
    addLogicField(m_frameCheckGroup, QStringLiteral("Size/Low limit"), QVariant::Int,
                  tr("Sets the file checking file's size low boundary or exact size"))
        ->setValue(0);
    addLogicField(m_frameCheckGroup, QStringLiteral("High limit"), QVariant::Int,
                  tr("Sets the file checking file's size high boundary"))
        ->setValue(0);
    loadFrameCheckFields();
}

// Follows the same rules as showFrameCheckGroup: hiding drops the group, showing builds it once
// below the logic group and fills it from the job.
void SubmissionView::showMovieAssemblerGroup(bool show)
{
    BusyCursor busy;
    if (!show) {
        dropLogicGroup(m_movieGroup);
        return;
    }
    if (m_movieGroup || !m_logicGroup)
        return;
    const int templateId = m_job->getTemplateID();
    m_movieGroup = makeLogicGroup(tr("Movie assembler options"), tr("Movie assembler commmon parameters"), m_logicGroup);
    QtVariantProperty *output = addLogicField(m_movieGroup, QStringLiteral("Output filename"),
                                              ExtVariantManager::filePathTypeId(),
                                              tr("Specifies an output file name and extension for the FFMpeg job"));
    output->setAttribute(QStringLiteral("filePicker_filter"), QStringLiteral("All Files (*.*)"));
    output->setAttribute(QStringLiteral("filePicker_folder"), false);
    // Like the frames mask picker, the save dialog remembers its folder per template ID.
    output->setAttribute(QStringLiteral("filePicker_pathKey"),
                         QStringLiteral("fileSelectorsCaches/Templates/%1/MovieOutput").arg(templateId));
    output->setAttribute(QStringLiteral("filePicker_save"), true);
    addLogicField(m_movieGroup, QStringLiteral("Frame rate"), QVariant::Double,
                  tr("Specifies the frame rate for the output file"))
        ->setValue(0.0);
    // Both flag fields are activators, so their ticks decide the state written for their
    // attributes.
    addLogicField(m_movieGroup, QStringLiteral("Input flags"), QVariant::String,
                  tr("Specifies the additional input flags to FFMpeg"), true);
    addLogicField(m_movieGroup, QStringLiteral("Output flags"), ExtVariantManager::ffmpegOutChooserTypeId(),
                  tr("Specifies the additional output flags to FFMpeg"), true);
    // The template ID is edited as text; storeMultiframeFields stores it as a number.
    addLogicField(m_movieGroup, QStringLiteral("FFMpeg template ID"), QVariant::String,
                  tr("Specifies the ID of the sequence assembler template"));
    addLogicEnum(m_movieGroup, QStringLiteral("Schedule paused"), {tr("Default"), tr("Yes"), tr("No")},
                 tr("Overrides the job initial status"));
    loadMovieAssemblerFields();
}

// Recomputes the aspect ratio from width and height. It does nothing when any of the three fields
// is missing or either size is zero, which avoids a division by zero. For example, 1920 by 1080
// gives 1.7777778, computed in float and then widened.
void SubmissionView::updateAspectRatio()
{
    QtVariantProperty *width = logicField(QStringLiteral("Image width"));
    QtVariantProperty *height = logicField(QStringLiteral("Image height"));
    QtVariantProperty *ratio = logicField(QStringLiteral("Aspect ratio"));
    if (!width || !height || !ratio)
        return;
    bool wideOk = false;
    bool highOk = false;
    const int w = width->value().toInt(&wideOk);
    const int h = height->value().toInt(&highOk);
    if (wideOk && highOk && w != 0 && h != 0)
        ratio->setValue(double(float(w) / float(h)));
}

// Fields are told apart by identity, not by label. An enum or yes/no field shows its sub-group
// when its value is non-zero.
void SubmissionView::logicFieldChanged(QtProperty *property)
{
    if (property == logicField(QStringLiteral("Check for missing frames")))
        showFrameCheckGroup(m_manager->value(property).toInt() != 0);
    else if (property == logicField(QStringLiteral("Build movie from files sequence")))
        showMovieAssemblerGroup(m_manager->value(property).toInt() != 0);
    else if (property == logicField(QStringLiteral("Image width")) || property == logicField(QStringLiteral("Image height")))
        updateAspectRatio();
    else if (property == logicField(QStringLiteral("Frames path mask")) && m_fieldEventsEnabled) {
        // The typed path becomes the mask of its frame sequence; queued, as
        // the field is being edited right now.
        const QString typed = m_manager->value(property).toString();
        // The mask replaces the typed value only when it differs, so after one replacement the
        // next change finds them equal and no further update is queued.
        const QString mask = QString::fromUtf8(RFramework::RFileSystem::GetSequenceMask(typed.toUtf8()));
        if (mask != typed)
            QMetaObject::invokeMethod(
                this,
                [this, mask] {
                    // The field is looked up again when the queued call runs, since the group may
                    // have been dropped before then.
                    if (QtVariantProperty *field = logicField(QStringLiteral("Frames path mask"))) {
                        const bool was = m_fieldEventsEnabled;
                        // Events are turned off around the set so that the change doesn't re-enter
                        // the mask branch; the previous flag is restored, not simply set to true.
                        m_fieldEventsEnabled = false;
                        field->setValue(mask);
                        m_fieldEventsEnabled = was;
                    }
                },
                Qt::QueuedConnection);
    }
}

// The kind comes from the job's template, not from the value buildLogicGroup was given. A field
// the built group lacks is skipped by setLogicValue.
void SubmissionView::loadLogicFields()
{
    if (!m_logicGroup)
        return;
    HeldTemplate templ(m_templates, m_job->getTemplateID());
    if (!templ.get())
        return;
    switch (logicKind(templ.get()->getTemplateLogic())) {
    case RTemplate::SingleHost:
        setLogicValue(QStringLiteral("Delegated host"), jobAttribute(QStringLiteral("target_host"), QStringLiteral("*")));
        break;
    case RTemplate::Broadcast:
        // A missing single_instance counts as "1" and selects position 0; any other stored text
        // selects position 1.
        setLogicValue(QStringLiteral("Packet type"), jobAttribute(QStringLiteral("single_instance"), QStringLiteral("1")) == QLatin1String("1") ? 0 : 1);
        break;
    case RTemplate::ImageSlicing:
        loadImageSlicingFields(templ.get());
        break;
    default:
        loadMultiframeFields();
        break;
    }
}

// The sub-groups are shown to match the job's attributes before their fields are filled, as
// loadFrameCheckFields and loadMovieAssemblerFields return early without their group.
void SubmissionView::loadMultiframeFields()
{
    setLogicValue(QStringLiteral("Packet size"), m_job->getPacketSize());
    setLogicValue(QStringLiteral("Maximum instances"), m_job->getMaximumNodes());
    if (QtVariantProperty *check = logicField(QStringLiteral("Check for missing frames"))) {
        const QString mode = jobAttribute(QStringLiteral("frame_check"));
        // Only the exact names "Scene" and "Chunk" select positions 1 and 2; any other or absent
        // value selects 0 and drops the frame check group.
        const int index = mode == QLatin1String("Scene") ? 1 : mode == QLatin1String("Chunk") ? 2 : 0;
        check->setValue(index);
        showFrameCheckGroup(index != 0);
        if (index != 0)
            loadFrameCheckFields();
    }
    if (QtVariantProperty *mask = logicField(QStringLiteral("Frames path mask"))) {
        bool state = false;
        // The attribute's state becomes the mask's activator tick; a missing attribute unticks it.
        mask->setValue(jobAttribute(QStringLiteral("expected_mask"), QString(), &state));
        m_manager->setActivator(mask, state);
    }
    if (QtVariantProperty *movie = logicField(QStringLiteral("Build movie from files sequence"))) {
        const bool on = jobAttribute(QStringLiteral("movie_assembler")).toInt() != 0;
        movie->setValue(on);
        showMovieAssemblerGroup(on);
        if (on)
            loadMovieAssemblerFields();
    }
}

// When the job has no recursion attribute, the depth shown is 1, not the builder's initial 0.
void SubmissionView::loadFrameCheckFields()
{
    if (!m_frameCheckGroup)
        return;
    setLogicValue(QStringLiteral("Recursion depth"), jobAttribute(QStringLiteral("recursion"), QStringLiteral("1")).toInt());
    const QString check = jobAttribute(QStringLiteral("check_file"));
    // Only the names in kFileCheckNames map to positions 1 and 2; anything else shows position 0.
    setLogicValue(QStringLiteral("File check"), check == QLatin1String("Size") ? 1 : check == QLatin1String("Size limits") ? 2 : 0);
    // Sizes are read as 64-bit numbers and then cut to int for the integer field.
    setLogicValue(QStringLiteral("Size/Low limit"), int(jobAttribute(QStringLiteral("file_low"), QStringLiteral("0")).toLongLong()));
    setLogicValue(QStringLiteral("High limit"), int(jobAttribute(QStringLiteral("file_high"), QStringLiteral("0")).toLongLong()));
}

void SubmissionView::loadMovieAssemblerFields()
{
    if (!m_movieGroup)
        return;
    setLogicValue(QStringLiteral("Output filename"), jobAttribute(QStringLiteral("movie_assembler_output")));
    // For each flag field, the value and its activator tick come from the same attribute lookup; a
    // missing attribute gives empty text and no tick.
    for (const auto &entry : {qMakePair(QStringLiteral("Input flags"), QStringLiteral("movie_assembler_input_flags")),
                              qMakePair(QStringLiteral("Output flags"), QStringLiteral("movie_assembler_output_flags"))}) {
        bool state = false;
        if (QtVariantProperty *field = logicField(entry.first)) {
            field->setValue(jobAttribute(entry.second, QString(), &state));
            m_manager->setActivator(field, state);
        }
    }
    const double rate = jobAttribute(QStringLiteral("movie_assembler_framerate")).toDouble();
    // A missing, unparsable or non-positive frame rate shows 60.
    setLogicValue(QStringLiteral("Frame rate"), rate > 0 ? rate : 60.0);
    const QString assembler = jobAttribute(QStringLiteral("movie_assembler_template"));
    // An empty or missing template attribute shows "48".
    setLogicValue(QStringLiteral("FFMpeg template ID"), assembler.isEmpty() ? QStringLiteral("48") : assembler);
    bool paused = false;
    int schedule = 0;
    // An absent boolean attribute keeps position 0 ("Default"); true selects 1 and false selects
    // 2, the same mapping storeMultiframeFields writes back.
    if (m_job->attributeGetBool("movie_assembler_schedule_paused", paused))
        schedule = paused ? 1 : 2;
    setLogicValue(QStringLiteral("Schedule paused"), schedule);
}

// The template is not null here, because loadLogicFields returns early without one. The string
// fallbacks match the builder's initial values.
void SubmissionView::loadImageSlicingFields(RTemplate *templ)
{
    auto number = [this](const char *name, const char *fallback) {
        return jobAttribute(QLatin1String(name), QLatin1String(fallback));
    };
    setLogicValue(QStringLiteral("Frame number"),
                  integerPart(number("start_frame", "1"), QStringLiteral("start_frame")));
    setLogicValue(QStringLiteral("Number of slices"), m_job->getPacketSize());
    setLogicValue(QStringLiteral("Image width"), number("x_res", "640").toInt());
    setLogicValue(QStringLiteral("Image height"), number("y_res", "480").toInt());
    setLogicValue(QStringLiteral("Aspect ratio"), number("ratio", "1.333").toDouble());
    setLogicValue(QStringLiteral("Antialias overlap"), number("as_overlap", "4").toInt());
    setLogicValue(QStringLiteral("Remove slices"), number("remove_slices", "0").toInt() != 0);
    setLogicValue(QStringLiteral("Skip assembler"), number("skip_assembler", "0").toInt() != 0);
    setLogicValue(QStringLiteral("Maximum instances"), m_job->getMaximumNodes());
    // Each format enum exists only when the template lists formats, and an unmatched stored value
    // selects position 0.
    if (QtVariantProperty *slices = logicField(QStringLiteral("Slices format")))
        slices->setValue(formatIndex(templ->getImageSlicing().getInputFileFormats(), number("source_file_format", "")));
    if (QtVariantProperty *image = logicField(QStringLiteral("Image format")))
        image->setValue(formatIndex(templ->getImageSlicing().getOutputFileFormats(), number("destination_file_format", "")));
}

// The template must not be null, as its logic is read directly. Single host and broadcast write
// one attribute and their packet type and then return; the other kinds also write packet size and
// node limit.
void SubmissionView::storeLogicFields(RTemplate *templ)
{
    if (!m_logicGroup)
        return;
    // A field the group lacks yields an invalid variant, which converts to 0, false or empty text.
    auto value = [this](const char *label) {
        QtVariantProperty *field = logicField(QLatin1String(label));
        return field ? field->value() : QVariant();
    };
    switch (logicKind(templ->getTemplateLogic())) {
    case RTemplate::SingleHost:
        setJobAttribute(QStringLiteral("target_host"), value("Delegated host").toString(), true, false);
        m_job->setPacketType(RTemplate::SingleHost);
        return;
    case RTemplate::Broadcast:
        setJobAttribute(QStringLiteral("single_instance"),
                        value("Packet type").toInt() == 0 ? QStringLiteral("1") : QStringLiteral("0"), false, false);
        m_job->setPacketType(RTemplate::Broadcast);
        return;
    case RTemplate::ImageSlicing: {
        m_job->setPacketSize(value("Number of slices").toInt());
        m_job->setMaximumNodes(value("Maximum instances").toInt());
        m_job->setPacketType(RTemplate::ImageSlicing);
        auto text = [this](const char *name, const QString &content) {
            setJobAttribute(QLatin1String(name), content, true, false);
        };
        text("start_frame", QString::number(value("Frame number").toInt()));
        text("x_res", QString::number(value("Image width").toInt()));
        text("y_res", QString::number(value("Image height").toInt()));
        // The ratio keeps 15 significant digits, so a ratio of 1.333 read back from the job stays
        // 1.333.
        text("ratio", QString::number(value("Aspect ratio").toDouble(), 'g', 15));
        text("as_overlap", QString::number(value("Antialias overlap").toInt()));
        text("remove_slices", value("Remove slices").toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        text("skip_assembler", value("Skip assembler").toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        // Both format attributes are first set to "0". That value stays only when the template
        // lists no formats of that kind; otherwise the chosen format's stored value replaces it,
        // or empty text when the position is out of range.
        text("source_file_format", QStringLiteral("0"));
        text("destination_file_format", QStringLiteral("0"));
        const auto input = templ->getImageSlicing().getInputFileFormats();
        const auto output = templ->getImageSlicing().getOutputFileFormats();
        if (!input.isEmpty()) {
            const int index = value("Slices format").toInt();
            text("source_file_format", index >= 0 && index < input.size() ? input.at(index).second : QString());
        }
        if (!output.isEmpty()) {
            const int index = value("Image format").toInt();
            text("destination_file_format", index >= 0 && index < output.size() ? output.at(index).second : QString());
        }
        return;
    }
    default:
        storeMultiframeFields();
        return;
    }
}

// Packet size, node limit and packet type are always written. Frame check and movie attributes are
// written only when the template built those fields, and sub-group values only when their group
// exists.
void SubmissionView::storeMultiframeFields()
{
    auto value = [this](const char *label) {
        QtVariantProperty *field = logicField(QLatin1String(label));
        return field ? field->value() : QVariant();
    };
    m_job->setPacketSize(value("Packet size").toInt());
    m_job->setMaximumNodes(value("Maximum instances").toInt());
    if (logicField(QStringLiteral("Check for missing frames"))) {
        // The position is clamped to 0..2 so it always indexes kFrameCheckNames within bounds.
        const int mode = qBound(0, value("Check for missing frames").toInt(), 2);
        setJobAttribute(QStringLiteral("frame_check"), QLatin1String(kFrameCheckNames[mode]), false, false);
        // With the check off or its group missing, the job's recursion and file check attributes
        // are left as they were.
        if (mode != 0 && m_frameCheckGroup) {
            setJobAttribute(QStringLiteral("recursion"), QString::number(value("Recursion depth").toInt()), true, false);
            setJobAttribute(QStringLiteral("file_low"), QString::number(value("Size/Low limit").toInt()), true, false);
            setJobAttribute(QStringLiteral("file_high"), QString::number(value("High limit").toInt()), true, false);
            const int check = qBound(0, value("File check").toInt(), 2);
            setJobAttribute(QStringLiteral("check_file"), QLatin1String(kFileCheckNames[check]), true, false);
        }
    }
    if (QtVariantProperty *mask = logicField(QStringLiteral("Frames path mask"))) {
        const QVariant tick = m_manager->activator(mask);
        // A mask without an activator value (an invalid variant) counts as ticked.
        setJobAttribute(QStringLiteral("expected_mask"), mask->value().toString(), !tick.isValid() || tick.toBool(), true);
    }
    m_job->setPacketType(RTemplate::Multiframe);
    if (!logicField(QStringLiteral("Build movie from files sequence")))
        return;
    const bool movie = value("Build movie from files sequence").toBool();
    setJobAttribute(QStringLiteral("movie_assembler"), movie ? QStringLiteral("1") : QStringLiteral("0"), true, false);
    // When the movie option is off, only movie_assembler "0" is written and the other movie
    // attributes are left as they were.
    if (!movie || !m_movieGroup)
        return;
    setJobAttribute(QStringLiteral("movie_assembler_output"), value("Output filename").toString(), true, true);
    for (const auto &entry : {qMakePair(QStringLiteral("Input flags"), QStringLiteral("movie_assembler_input_flags")),
                              qMakePair(QStringLiteral("Output flags"), QStringLiteral("movie_assembler_output_flags"))}) {
        if (QtVariantProperty *field = logicField(entry.first))
            setJobAttribute(entry.second, field->value().toString(), m_manager->activator(field).toBool(), true);
    }
    double rate = value("Frame rate").toDouble();
    if (rate <= 0)
        rate = 60;
    // The rate goes through float and 6 significant digits, so 29.97 is written as "29.97"; a
    // non-positive rate becomes 60, the same default the loader shows.
    setJobAttribute(QStringLiteral("movie_assembler_framerate"), QString::number(double(float(rate)), 'g', 6), true, false);
    // The ID text passes through toInt, so text that is not a number is written as "0".
    setJobAttribute(QStringLiteral("movie_assembler_template"), QString::number(value("FFMpeg template ID").toString().toInt()),
                    true, false);
    // The flag is removed first, so "Default" leaves it absent; position 1 writes true and
    // position 2 writes false.
    m_job->attributeRemove("movie_assembler_schedule_paused");
    const int schedule = value("Schedule paused").toInt();
    if (schedule == 1 || schedule == 2)
        m_job->attributeSetBool("movie_assembler_schedule_paused", schedule == 1, true);
}

// Checks the job's attributes, not the fields, so it must run after storeLogicFields. It stops at
// the first failing rule, shows its message and returns false. An unknown packet type returns
// false without any message.
bool SubmissionView::checkLogic(int packetType)
{
    auto fail = [this](const QString &text) {
        m_prompts.checkFailed(this, text);
        return false;
    };
    switch (packetType) {
    case RTemplate::Multiframe: {
        // Missing frame attributes both count as 0, so a job without them passes this rule.
        if (jobAttribute(QStringLiteral("start_frame"), QStringLiteral("0")).toDouble()
            > jobAttribute(QStringLiteral("end_frame"), QStringLiteral("0")).toDouble())
            return fail(tr("Please specify an ending frame greater than the starting one!"));
        if (m_job->getPacketSize() <= 0)
            return fail(tr("Packet size must be greater than zero!"));
        // The recursion rule applies only when a frame check name is stored; a missing recursion
        // reads as 0 and fails.
        if (!jobAttribute(QStringLiteral("frame_check")).isEmpty() && jobAttribute(QStringLiteral("recursion")).toInt() < 1)
            return fail(tr("Recursion depth must be greater than 0!"));
        // Sizes are compared as 64-bit numbers, and an equal high and low limit passes.
        if (!jobAttribute(QStringLiteral("check_file")).isEmpty()
            && jobAttribute(QStringLiteral("file_high")).toLongLong() < jobAttribute(QStringLiteral("file_low")).toLongLong())
            return fail(tr("Invalid file checking size boundaries! The file high value must be greater than the low one!"));
        if (jobAttribute(QStringLiteral("movie_assembler")).toInt() != 0
            && jobAttribute(QStringLiteral("movie_assembler_output")).isEmpty())
            return fail(tr("Please specify an output file for the movie assembler"));
        return true;
    }
    case RTemplate::ImageSlicing:
        if (m_job->getPacketSize() < MinimumSlices)
            return fail(tr("Images slices must be 2 or greater!"));
        // A missing resolution falls back to 0 and fails, and 32 itself passes.
        if (jobAttribute(QStringLiteral("x_res"), QStringLiteral("0")).toInt() < 32
            || jobAttribute(QStringLiteral("y_res"), QStringLiteral("0")).toInt() < 32)
            return fail(tr("Vertical and horizontal resolutions must be greater than 32!"));
        if (jobAttribute(QStringLiteral("ratio"), QStringLiteral("0")).toDouble() <= 0)
            return fail(tr("Aspect ratio must be greater than zero!"));
        // The fallback is -1 so that a missing overlap fails; 0 passes.
        if (jobAttribute(QStringLiteral("as_overlap"), QStringLiteral("-1")).toInt() < 0)
            return fail(tr("Antialiasing overlap must be greater or equal to zero!"));
        return true;
    case RTemplate::Broadcast:
        return true;
    case RTemplate::SingleHost:
        if (jobAttribute(QStringLiteral("target_host")).isEmpty())
            return fail(tr("Please specify a target host IP address or instance name!"));
        return true;
    default:
        return false;
    }
}

// Empty and UNC paths pass without asking. Other paths pass when they lie on a network file
// system; otherwise the user is asked, and their answer is the result.
bool SubmissionView::checkNetworkPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("\\\\")))
        return true;
    // Drive mappings do not exist here: a path on a network file system
    // reaches the nodes as it is, any other path may not.
    if (NetworkPath::isOnNetworkFileSystem(path))
        return true;
    return m_prompts.ask(this, tr("The path %1 is not referencing a network shared resource. Your render could "
                                  "fail!\nDo you want to continue?")
                                   .arg(path));
}
