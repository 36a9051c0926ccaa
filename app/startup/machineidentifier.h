#pragma once

#include <QString>

// A text that names this computer, the same on every run: the system's machine id (systemd's or
// D-Bus's), else a digest of the host name. Never empty.
QString machineIdentifier();
