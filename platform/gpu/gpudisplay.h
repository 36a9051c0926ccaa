#pragma once

#include <QByteArray>
#include <QString>

namespace gpu {

// The process-wide EGL display every Device is created on. Chosen once, on first use: Mesa's
// surfaceless platform (no window system needed: servers, CI, headless thumbnails), then the first
// EGL device that initialises, then the default display. Never terminated: contexts on other
// threads may outlive any owner we could give it.
class Display
{
public:
    enum class Platform { None, Surfaceless, Device, Default };

    // Null when no EGL display with desktop OpenGL could be initialised. Thread-safe.
    static Display *instance();

    void *eglDisplay() const { return m_display; }
    void *eglConfig() const { return m_config; }
    Platform platform() const { return m_platform; }
    QString platformName() const;
    bool hasExtension(const char *name) const;

private:
    Display() = default;
    bool open();
    bool tryDisplay(void *display, Platform platform);

    void *m_display = nullptr;
    void *m_config = nullptr;
    Platform m_platform = Platform::None;
    QByteArray m_extensions;
};

} // namespace gpu
