/*
 * Supplies the seven notification templates' display names and built-in texts, converts a template
 * between its stored base64 form and text, and reports malformed %ATTR tags. names(),
 * defaultText() and problems() share one index order, 0 to 6, and problems() takes its template
 * name from names() by that index. Four of the defaults are built by one shared HTML document
 * function that varies only the title, the table class and the cell text; the logs and log-entry
 * defaults are written out whole.
 */
#include "MailTemplates.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace MailTemplates {

namespace {

// Looks the text up in the "MailTemplates" translation context; with no translation installed the
// text comes back as given.
QString tr(const char *text)
{
    return QCoreApplication::translate("MailTemplates", text);
}

// The shared document of the job and chunk notifications.
QString notificationDocument(const QString &title, const QString &tableClass, const QString &cell)
{
    // The cell text goes straight after the opening td, and the closing tags follow it on the same
    // line, so every caller ends its cell text with a newline to put the closing td on a line of
    // its own.
    return QStringLiteral("<html>\n\t<head>\n\t\t<title>") + title
           + QStringLiteral("</title>\n\t</head>\n\t<body>\n\t\t<table class=\"") + tableClass
           + QStringLiteral("\">\n\t\t\t<tr>\n\t\t\t\t<td>") + cell
           + QStringLiteral("\t\t\t\t</td>\n\t\t\t</tr>\n\t\t</table>\n\t</body>\n</html>\n");
}

// Both prefixes end in a space so that callers can append the rest of the sentence directly; the
// chunk prefix already ends in "completed ", so chunk texts go on with how the chunk completed.
const char *const kJobStarted = "Job %ATTR(job_name)(%ATTR(job_id)) started on %ATTR(job_starting_time) ";
const char *const kChunkStarted = "Chunk %ATTR(chunk_id) belonging to job %ATTR(job_name)(%ATTR(job_id)) "
                                  "started on %ATTR(job_starting_time) completed ";

} // namespace

QStringList names()
{
    return {tr("Job success"), tr("Job error"), tr("Job requeued"), tr("Chunk success"),
            tr("Chunk error"), tr("Logs"), tr("Log entry")};
}

// Only 1 to 6 have their own cases; 0 and every out-of-range value, such as 7 or -1, fall to the
// default branch and get the job-success text.
QString defaultText(int index)
{
    const QString jobTitle = QStringLiteral("Rovane - Job completed");
    const QString chunkTitle = QStringLiteral("Rovane - Complete chunk");
    const QString job = QStringLiteral("job_notification");
    const QString chunk = QStringLiteral("chunk_notification");
    const QString jobStarted = QLatin1String(kJobStarted);
    const QString chunkStarted = QLatin1String(kChunkStarted);
    switch (index) {
    case 1:
        return notificationDocument(jobTitle, job,
                                    jobStarted + QStringLiteral("completed with warnings/errors on "
                                                                "%ATTR(job_ending_time)\n"));
    case 2:
        return notificationDocument(jobTitle, job,
                                    jobStarted + QStringLiteral("completed on %ATTR(job_ending_time)\n"
                                                                "<BR>Some frames have been requeued<BR>\n"));
    case 3:
        return notificationDocument(chunkTitle, chunk,
                                    QStringLiteral("\n") + chunkStarted
                                        + QStringLiteral("successfully by %ATTR(chunk_renderer) on "
                                                         "%ATTR(chunk_ending_time) in %ATTR(chunk_time_span)\n"));
    case 4:
        return notificationDocument(
            chunkTitle, chunk,
            QStringLiteral("\n") + chunkStarted
                + QStringLiteral("%ATTR(chunk_result_string)(%ATTR(chunk_results)) by %ATTR(chunk_renderer) "
                                 "on %ATTR(chunk_ending_time) in %ATTR(chunk_time_span)\n<BR>\n"
                                 "%ATTR(chunk_has_been_requeued)\n"));
    case 5:
        return QStringLiteral("<html>\n\t<head>\n\t\t<title>Rovane - Log dump</title>\n\t</head>\n\t<body>\n"
                              "\t\t<table class=\"log\">%ATTR(LOGS)</table>\n\t</body>\n</html>\n");
    case 6:
        return QStringLiteral("<tr class='%ATTR(CSSCLASS)'>\n\t<td>%ATTR(LOGTIME)</td>\n\t<td>%ATTR(USER)</td>\n"
                              "\t<td>%ATTR(HOSTNAME)(%ATTR(HOSTIP))</td>\n\t<td>%ATTR(LOGENTRY)</td>\n</tr>\n");
    default:
        return notificationDocument(jobTitle, job,
                                    jobStarted + QStringLiteral("completed successfully on "
                                                                "%ATTR(job_ending_time)\n"));
    }
}

QString decode(const QByteArray &base64)
{
    return QString::fromUtf8(QByteArray::fromBase64(base64));
}

QByteArray encode(const QString &text)
{
    return text.toUtf8().toBase64();
}

// Walks the text from one "%ATTR(" marker to the next, in order. A tag counts as open when no ")"
// follows it, or when a newline comes before that ")"; otherwise the text between the marker and
// the ")" must be a valid name. For example, in "a\n%ATTR(job id)" the marker is at 2, so the line
// is 2, the ")" is at 14, and the tag is the 6 characters "job id", which fail the name pattern.
QStringList problems(int index, const QString &text)
{
    // A letter or underscore first, then letters, digits or underscores, so an empty tag "%ATTR()"
    // is reported as well.
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // An out-of-range index gives an empty name in the messages rather than failing.
    const QString name = names().value(index);
    const QString marker = QStringLiteral("%ATTR(");
    QStringList found;
    int from = 0;
    while ((from = text.indexOf(marker, from)) >= 0) {
        const int line = text.leftRef(from).count(QLatin1Char('\n')) + 1;
        const int close = text.indexOf(QLatin1Char(')'), from + marker.size());
        const int nextLine = text.indexOf(QLatin1Char('\n'), from);
        if (close < 0 || (nextLine >= 0 && nextLine < close)) {
            found << tr("Template \"%1\", line %2: the tag \"%3\" is not closed with \")\".")
                         .arg(name)
                         .arg(line)
                         .arg(text.mid(from, 20).section(QLatin1Char('\n'), 0, 0));
            // Skips only the marker, not the rest of the line, so that a later tag on the same
            // line is still checked.
            from += marker.size();
            continue;
        }
        const QString tag = text.mid(from + marker.size(), close - from - marker.size());
        if (!validName.match(tag).hasMatch())
            found << tr("Template \"%1\", line %2: \"%ATTR(%3)\" does not name an attribute.")
                         .arg(name)
                         .arg(line)
                         .arg(tag);
        // Resumes after the ")", so a "(" that follows, as in "%ATTR(job_name)(%ATTR(job_id))", is
        // plain text and the next marker is found normally.
        from = close + 1;
    }
    return found;
}

} // namespace MailTemplates
