#pragma once

// Messages of the link between the warden and the farmhand of its machine.
namespace FarmhandLink {

enum Code {
    SoftRestart = 11,       // "0\n": re-read the configuration
    StatusRequest = 1201,   // "0"
    PauseInstance = 1202,   // "<instance>\n"
    ResumeInstance = 1203,  // "<instance>\n"
    KillAndPause = 1204,    // "<instance>\n"
    KillAndGoOn = 1205,     // "<instance>\n"
    KillAndRedo = 1206,     // "<instance>\n"
    SetPriority = 1207,     // "<instance>\n<priority>\n"
    OpeningRequest = 1208,  // empty
    InstanceStatus = 1400,  // "<instance>\n<status>\n<priority>"
    InstanceCount = 1402,   // "<count>"
};

// More instances than any machine runs; a larger count is refused.
constexpr int MaxInstances = 1024;

} // namespace FarmhandLink
