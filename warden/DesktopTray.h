#pragma once

// Whether the desktop shows a notification area for the warden's icon.
// Asked each time the window would go there: panels come and go while the
// warden runs, and many desktops have none at all.
class DesktopTray
{
public:
    virtual ~DesktopTray();
    virtual bool isAvailable() const = 0;
};

// The desktop's own answer.
class SystemDesktopTray : public DesktopTray
{
public:
    bool isAvailable() const override;
};
