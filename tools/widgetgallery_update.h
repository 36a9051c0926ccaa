// The gallery page of the update notice: the box the editor shows when the update service names a
// newer version, through the shell's own Ui. Drawn into updatenotice@1x.png and updatenotice@1.5x.png.
// Included by widgetgallery.cpp only.
#pragma once

#include "app/ui/ui.h"
#include "widgetgallery_messages.h"

namespace galleryupdate {

// The editor's tools, made once and kept: they carry the editor's theme for the rest of the run.
inline Ui &shellTools()
{
    static Ui *tools = new Ui(nullptr);
    return *tools;
}

inline QImage renderPage(double ratio)
{
    Ui &tools = shellTools();
    return gallerymessages::grabBox(
        [&tools] {
            tools.showUpdateMessage(QStringLiteral("1.2.0"), QStringLiteral("https://example.org/news"), QString());
        },
        ratio);
}

} // namespace galleryupdate
