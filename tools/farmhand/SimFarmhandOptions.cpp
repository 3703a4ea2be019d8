/*
 * Turns the farmhand's command line into SimFarmhandOptions. parse declares every option on a
 * QCommandLineParser, then reads each option that is set over the struct's defaults, stopping at
 * the first bad one with its reason in *error. Integer options go through parseNumber, which
 * leaves a field alone when its option is absent and range-checks it otherwise. The address must
 * be loopback whether given or defaulted. A help request also returns false, carrying the help
 * text in *error for the caller to print.
 */
#include "SimFarmhandOptions.h"

#include <QCommandLineParser>

namespace {

// Writes *value only when the option is set and valid; an absent option keeps the current value
// and counts as success. For example, --port 0 against 1..65535 fails with the range in the
// message, and text such as "12x" fails because toInt reports not ok.
bool parseNumber(QCommandLineParser &parser, const QString &name, int low, int high, int *value,
                 QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    if (!ok || number < low || number > high) {
        *error = QStringLiteral("--%1 needs a number between %2 and %3").arg(name).arg(low).arg(high);
        return false;
    }
    *value = number;
    return true;
}

} // namespace

bool SimFarmhandOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A scripted farmhand: the node side of the management protocol on a loopback address, "
        "for local runs and tests."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("address"), QStringLiteral("Loopback address to listen on (127.0.0.1)."),
         QStringLiteral("ip")},
        {QStringLiteral("port"), QStringLiteral("Management port (9785)."), QStringLiteral("port")},
        {QStringLiteral("password"),
         QStringLiteral("Management password asked before changes (none). Read from the environment "
                        "variable ROVANE_FARMHAND_PASSWORD when that is set and this is not."),
         QStringLiteral("password")},
        {QStringLiteral("protect-reads"), QStringLiteral("Ask for the password before reads as well.")},
        {QStringLiteral("host-name"), QStringLiteral("Host name of the node (render0)."), QStringLiteral("name")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the node's settings and logs (1)."), QStringLiteral("n")},
        {QStringLiteral("instances"), QStringLiteral("Render instances (2)."), QStringLiteral("n")},
        {QStringLiteral("process-logs"), QStringLiteral("Process log files (12)."), QStringLiteral("n")},
        {QStringLiteral("activity-logs"), QStringLiteral("Activity log files besides farmhand.log (3)."),
         QStringLiteral("n")},
        {QStringLiteral("page-size"), QStringLiteral("Log names per list page (50)."), QStringLiteral("n")},
        {QStringLiteral("chunk-size"), QStringLiteral("Bytes per log chunk (16384)."), QStringLiteral("n")},
        {QStringLiteral("drop-on"),
         QStringLiteral("Close the link instead of answering this message code (repeatable)."),
         QStringLiteral("code")},
        {QStringLiteral("verbose"), QStringLiteral("One line per connection and per message.")},
    });
    // parse, unlike process, never exits the program on an error or on --help, so every failure
    // comes back to the caller through *error.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Help is returned as false with the help text; main tells it apart from a real error by
    // looking for --help or -h in the arguments.
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return false;
    }
    // Any positional argument is refused, and only the first one is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return false;
    }

    if (parser.isSet(QStringLiteral("address"))) {
        address = QHostAddress(parser.value(QStringLiteral("address")));
        // No name lookup happens here, so a string that is not a literal IP address, such as
        // "localhost", leaves the address null.
        if (address.isNull()) {
            *error = QStringLiteral("--address needs an IP address");
            return false;
        }
    }
    // A test peer with a password given on its command line never listens
    // beyond this machine.
    if (!address.isLoopback()) {
        *error = QStringLiteral("%1 is not a loopback address").arg(address.toString());
        return false;
    }
    // Starts from the current port so an absent --port keeps the default; the int copy exists
    // because parseNumber writes an int, and the 1..65535 range makes the narrowing to quint16
    // exact.
    int number = port;
    if (!parseNumber(parser, QStringLiteral("port"), 1, 65535, &number, error))
        return false;
    port = quint16(number);

    // An explicit --password, even an empty one, wins over the environment; with neither, the
    // empty result makes SimNode turn password checks off.
    if (parser.isSet(QStringLiteral("password")))
        password = parser.value(QStringLiteral("password"));
    else
        password = qEnvironmentVariable("ROVANE_FARMHAND_PASSWORD");
    protectReads = parser.isSet(QStringLiteral("protect-reads"));
    if (parser.isSet(QStringLiteral("host-name"))) {
        hostName = parser.value(QStringLiteral("host-name"));
        // The host name ends up in generated log names and in each stderr log line, so an empty
        // name or one containing a newline is refused.
        if (hostName.isEmpty() || hostName.contains(QLatin1Char('\n'))) {
            *error = QStringLiteral("--host-name needs a name on one line");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        // toUInt takes the whole unsigned 32-bit range; negative or overflowing text fails.
        seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok) {
            *error = QStringLiteral("--seed needs a number");
            return false;
        }
    }
    // The || chain stops at the first failure, leaving only its message in *error, though fields
    // checked before it already hold new values. Instances must be at least 1 and page and chunk
    // sizes at least 1, while both log counts may be 0.
    if (!parseNumber(parser, QStringLiteral("instances"), 1, MaxInstances, &instances, error)
        || !parseNumber(parser, QStringLiteral("process-logs"), 0, MaxLogs, &processLogs, error)
        || !parseNumber(parser, QStringLiteral("activity-logs"), 0, MaxLogs, &activityLogs, error)
        || !parseNumber(parser, QStringLiteral("page-size"), 1, MaxLogs, &pageSize, error)
        || !parseNumber(parser, QStringLiteral("chunk-size"), 1, MaxChunkSize, &chunkSize, error))
        return false;
    // Each occurrence of --drop-on is read; repeats of one code collapse in the set, and any
    // integer is taken without checking it against known message codes.
    for (const QString &text : parser.values(QStringLiteral("drop-on"))) {
        bool ok = false;
        const int code = text.toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("--drop-on needs a message code");
            return false;
        }
        dropOn.insert(code);
    }
    verbose = parser.isSet(QStringLiteral("verbose"));
    return true;
}
