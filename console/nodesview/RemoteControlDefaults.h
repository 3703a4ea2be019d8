#pragma once

#include <QString>

// The programs the nodes view's Remote Control starts out of the box: an
// RDP client for Windows hosts, a terminal running ssh for Linux and Mac
// hosts. "%USER%" is the remote shell login.
namespace RemoteControlDefaults {
inline constexpr char WindowsProgram[] = "xfreerdp";
inline constexpr char WindowsArguments[] = "/v:%IP%";
inline constexpr char UnixProgram[] = "x-terminal-emulator";
inline constexpr char UnixArguments[] = "-e ssh -l %USER% %IP%";

// Where a default program comes from, for the box of a failed launch.
inline QString packageOf(const QString &defaultProgram)
{
    if (defaultProgram == QLatin1String(WindowsProgram))
        return QStringLiteral("freerdp2-x11");
    return QStringLiteral("xterm (or another terminal emulator) and openssh-client");
}
} // namespace RemoteControlDefaults
