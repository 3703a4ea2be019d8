/*
 * Turns the scripted dispatcher's command line into a SimDispatcherOptions, and one account spec
 * into a SimAccount. SimDispatcherOptions::parse registers every option with QCommandLineParser,
 * then checks the address, the ports, the accounts, the guest rights, the counts, the seed and the
 * rate in that order. It stops at the first failure, writing its message into *error and returning
 * false. The anonymous helpers share one pattern: an unset option leaves its target untouched and
 * returns true, so most fields keep their defaults. The final account list also becomes the farm's
 * list of owner names.
 */
#include "SimOptions.h"

#include <rclientlib/RFarmConstants.h>

#include <QCommandLineParser>

namespace {

// Accepts decimal, or hexadecimal after a "0x" or "0X" prefix, so "0x1F" and "31" both give 31.
// *rights is written even when the text is not a number (Qt's toULongLong then yields 0), so
// callers must go by the returned flag.
bool parseRights(const QString &text, quint64 *rights)
{
    bool ok = false;
    *rights = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16)
                                                                        : text.toULongLong(&ok, 10);
    return ok;
}

// A negative or non-numeric value fails with a message naming the option, such as "--jobs needs a
// number of 0 or more"; on failure *value keeps its previous content.
bool parseCount(QCommandLineParser &parser, const QString &name, int *value, QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    // Zero is accepted, so any count can be switched off with 0.
    if (!ok || number < 0) {
        *error = QStringLiteral("--%1 needs a number of 0 or more").arg(name);
        return false;
    }
    *value = number;
    return true;
}

// `anyPort`: 0 takes a free port, which the start line names.
bool parsePort(QCommandLineParser &parser, const QString &name, quint16 *value, QString *error,
               bool anyPort = false)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const uint number = parser.value(name).toUInt(&ok);
    // "--port 0" passes only because anyPort is true for it, while "--management-port 0" fails. A
    // value such as 70000 is refused before the quint16 cast, which would otherwise wrap it; a
    // negative number fails in toUInt.
    if (!ok || (number == 0 && !anyPort) || number > 65535) {
        *error = QStringLiteral("--%1 needs a port between %2 and 65535").arg(name).arg(anyPort ? 0 : 1);
        return false;
    }
    *value = quint16(number);
    return true;
}

} // namespace

// The text is split on every ':', so a ':' inside the password is read as the start of the next
// field. Example: "bob:pw:0x10:2" gives rights 16 and result 2, with bypassed and locked left
// false.
bool SimAccount::parse(const QString &text, SimAccount *account, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Accepts three to six fields. An empty user is refused but an empty password is allowed, as
    // in "bob::0".
    if (parts.size() < 3 || parts.size() > 6 || parts.at(0).isEmpty()) {
        *error = QStringLiteral("an account reads user:password:rights[:result[:bypassed[:locked]]]");
        return false;
    }
    // Fields are built in a local copy so *account is written only once every field has parsed.
    SimAccount parsed;
    parsed.user = parts.at(0);
    parsed.password = parts.at(1);
    if (!parseRights(parts.at(2), &parsed.rights)) {
        *error = QStringLiteral("the rights of account %1 are not a number").arg(parsed.user);
        return false;
    }
    // ok starts true so absent optional fields pass. Each later field is read only if the one
    // before it parsed, and any non-zero number counts as true for bypassed and locked.
    bool ok = true;
    if (parts.size() > 3)
        parsed.result = parts.at(3).toInt(&ok);
    if (ok && parts.size() > 4)
        parsed.directoryBypassed = parts.at(4).toInt(&ok) != 0;
    if (ok && parts.size() > 5)
        parsed.passwordChangeLocked = parts.at(5).toInt(&ok) != 0;
    if (!ok) {
        *error = QStringLiteral("the login result fields of account %1 are not numbers").arg(parsed.user);
        return false;
    }
    *account = parsed;
    return true;
}

// parse is used rather than process, so neither an error nor --help exits the program. Help also
// returns false, with the help text in *error for the caller to print.
bool SimDispatcherOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A scripted dispatcher with a generated farm, for local runs and tests."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("address"), QStringLiteral("Address to listen on (127.0.0.1)."), QStringLiteral("ip")},
        {QStringLiteral("allow-remote"), QStringLiteral("Allow an address that is not loopback.")},
        {QStringLiteral("port"), QStringLiteral("TCP port (9781); 0 takes a free one."), QStringLiteral("port")},
        {QStringLiteral("management-port"),
         QStringLiteral("Port on 127.0.0.1 that usage datagrams go to (9785)."), QStringLiteral("port")},
        {QStringLiteral("account"),
         QStringLiteral("An account user:password:rights[:result[:bypassed[:locked]]] (repeatable)."),
         QStringLiteral("spec")},
        {QStringLiteral("admin-password"),
         QStringLiteral("Password of the built-in account \"admin\" with all rights (admin)."),
         QStringLiteral("password")},
        {QStringLiteral("no-admin"), QStringLiteral("No built-in admin account.")},
        {QStringLiteral("guest"), QStringLiteral("Unknown user names log in as guests.")},
        {QStringLiteral("guest-rights"), QStringLiteral("Rights mask of guests (0)."), QStringLiteral("mask")},
        {QStringLiteral("protocol"), QStringLiteral("Protocol version reported (862)."), QStringLiteral("n")},
        {QStringLiteral("jobs"), QStringLiteral("Jobs in the generated queue (50)."), QStringLiteral("n")},
        {QStringLiteral("hosts"), QStringLiteral("Render hosts (8)."), QStringLiteral("n")},
        {QStringLiteral("logs"), QStringLiteral("Event log entries (100)."), QStringLiteral("n")},
        {QStringLiteral("pools"), QStringLiteral("Pools (3)."), QStringLiteral("n")},
        {QStringLiteral("chunks"), QStringLiteral("Most chunks of one job (24)."), QStringLiteral("n")},
        {QStringLiteral("templates"), QStringLiteral("Templates made from the skeletons (4)."),
         QStringLiteral("n")},
        {QStringLiteral("templates-dir"), QStringLiteral("Folder of template files to serve as well."),
         QStringLiteral("folder")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the generated farm (1)."), QStringLiteral("n")},
        {QStringLiteral("rate"), QStringLiteral("Live changes per second (0)."), QStringLiteral("n")},
        {QStringLiteral("stats-every"),
         QStringLiteral("Seconds between live statistics samples; 0 sends none (5)."), QStringLiteral("n")},
        {QStringLiteral("verbose"), QStringLiteral("One line per connection and per request.")},
    });
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return false;
    }

    allowRemote = parser.isSet(QStringLiteral("allow-remote"));
    if (parser.isSet(QStringLiteral("address"))) {
        address = QHostAddress(parser.value(QStringLiteral("address")));
        if (address.isNull()) {
            *error = QStringLiteral("--address needs an IP address");
            return false;
        }
    }
    // This runs even without --address; the default is loopback, so it then passes.
    if (!address.isLoopback() && !allowRemote) {
        *error = QStringLiteral("%1 is not a loopback address; add --allow-remote to listen on it")
                     .arg(address.toString());
        return false;
    }
    // The first port that fails stops parsing, with its message already in *error.
    if (!parsePort(parser, QStringLiteral("port"), &port, error, true)
        || !parsePort(parser, QStringLiteral("management-port"), &managementPort, error))
        return false;

    // The built-in password only serves loopback runs.
    if (!address.isLoopback() && !parser.isSet(QStringLiteral("no-admin"))
        && !parser.isSet(QStringLiteral("admin-password"))) {
        *error = QStringLiteral("listening beyond loopback needs --admin-password or --no-admin");
        return false;
    }
    // Unless --no-admin is given, "admin" with all rights is added first, with the password
    // "admin" by default. Any --account named admin then replaces it in the loop below.
    if (!parser.isSet(QStringLiteral("no-admin"))) {
        SimAccount admin;
        admin.user = QStringLiteral("admin");
        admin.password = parser.isSet(QStringLiteral("admin-password"))
                             ? parser.value(QStringLiteral("admin-password"))
                             : QStringLiteral("admin");
        admin.rights = RClientLib::Rights::AllRights;
        accounts << admin;
    }
    // Accounts are taken in command-line order. The removal loop runs backwards so removeAt does
    // not skip an entry. Example: the built-in admin followed by "--account admin:x:0" leaves only
    // the second admin, now at the end of the list.
    for (const QString &text : parser.values(QStringLiteral("account"))) {
        SimAccount account;
        if (!SimAccount::parse(text, &account, error))
            return false;
        // A later account of the same name replaces the earlier one.
        for (int i = accounts.size() - 1; i >= 0; --i)
            if (accounts.at(i).user == account.user)
                accounts.removeAt(i);
        accounts << account;
    }
    guestLogins = parser.isSet(QStringLiteral("guest"));
    if (parser.isSet(QStringLiteral("guest-rights"))
        && !parseRights(parser.value(QStringLiteral("guest-rights")), &guestRights)) {
        *error = QStringLiteral("--guest-rights needs a number");
        return false;
    }
    // The || chain stops at the first bad count; counts before it have already been written into
    // the options.
    if (!parseCount(parser, QStringLiteral("protocol"), &protocolVersion, error)
        || !parseCount(parser, QStringLiteral("jobs"), &farm.jobs, error)
        || !parseCount(parser, QStringLiteral("hosts"), &farm.hosts, error)
        || !parseCount(parser, QStringLiteral("logs"), &farm.logs, error)
        || !parseCount(parser, QStringLiteral("pools"), &farm.pools, error)
        || !parseCount(parser, QStringLiteral("chunks"), &farm.maxChunksPerJob, error)
        || !parseCount(parser, QStringLiteral("templates"), &templates, error)
        || !parseCount(parser, QStringLiteral("stats-every"), &statsInterval, error))
        return false;
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        // toUInt fails on a negative or non-numeric seed.
        farm.seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok) {
            *error = QStringLiteral("--seed needs a number");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("rate"))) {
        bool ok = false;
        rate = parser.value(QStringLiteral("rate")).toDouble(&ok);
        if (!ok || rate < 0 || rate > 1000) {
            *error = QStringLiteral("--rate needs a number between 0 and 1000");
            return false;
        }
    }
    // An unset option's value is an empty string, so an empty templatesFolder means no folder was
    // given.
    templatesFolder = parser.value(QStringLiteral("templates-dir"));
    verbose = parser.isSet(QStringLiteral("verbose"));

    // Owners are rebuilt from the final account list, including admin unless --no-admin was given;
    // guests are not added as owners.
    farm.owners.clear();
    for (const SimAccount &account : accounts)
        farm.owners << account.user;
    return true;
}
