/*
 * Finds one EGL display that can run desktop OpenGL without a surface and keeps it for the whole
 * process. instance() runs open() once; open() offers candidates in order of preference to
 * tryDisplay(), which stores the first that passes its checks. Rejected candidates leave
 * m_display, m_config and m_platform untouched.
 */
#include "platform/gpu/gpudisplay.h"

#include <epoxy/egl.h>

#include <cstring>

namespace gpu {

namespace {
bool hasClientExtension(const char *name)
{
    const char *all = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // EGL returns null here when it does not support client extensions.
    if (!all)
        return false;
    const QByteArray list = QByteArray(" ") + all + ' ';
    const QByteArray word = QByteArray(" ") + name + ' ';
    return list.contains(word);
}
} // namespace

Display *Display::instance()
{
    // The static initialiser runs once, even with several threads calling. A failure is remembered
    // too: later calls return null without trying again.
    static Display *display = [] {
        auto *candidate = new Display;
        if (candidate->open())
            return candidate;
        delete candidate;
        return static_cast<Display *>(nullptr);
    }();
    return display;
}

QString Display::platformName() const
{
    switch (m_platform) {
    case Platform::Surfaceless:
        return QStringLiteral("surfaceless");
    case Platform::Device:
        return QStringLiteral("device");
    case Platform::Default:
        return QStringLiteral("default");
    case Platform::None:
        break;
    }
    return QString();
}

bool Display::hasExtension(const char *name) const
{
    const QByteArray list = QByteArray(" ") + m_extensions + ' ';
    const QByteArray word = QByteArray(" ") + name + ' ';
    return list.contains(word);
}

bool Display::open()
{
    if (hasClientExtension("EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (tryDisplay(display, Platform::Surfaceless))
            return true;
    }
    if (hasClientExtension("EGL_EXT_platform_device") && hasClientExtension("EGL_EXT_device_enumeration")) {
        // At most 16 devices are considered, in the order EGL lists them.
        EGLDeviceEXT devices[16];
        EGLint count = 0;
        if (eglQueryDevicesEXT(16, devices, &count)) {
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (tryDisplay(display, Platform::Device))
                    return true;
            }
        }
    }
    return tryDisplay(eglGetDisplay(EGL_DEFAULT_DISPLAY), Platform::Default);
}

bool Display::tryDisplay(void *display, Platform platform)
{
    if (display == EGL_NO_DISPLAY)
        return false;
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return false;
    const char *extensions = eglQueryString(display, EGL_EXTENSIONS);
    // Must be stored before the check below, because hasExtension() reads m_extensions.
    m_extensions = extensions ? QByteArray(extensions) : QByteArray();
    // We only ever draw into framebuffer objects, so the context must work without any surface.
    if (!eglBindAPI(EGL_OPENGL_API) || !hasExtension("EGL_KHR_surfaceless_context")) {
        eglTerminate(display);
        return false;
    }
    // The surface type defaults to window support in EGL, so 0 is given explicitly to admit
    // configs without it.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, hence the test on count. Contexts are then
    // created without a config, if the display allows that.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        if (!hasExtension("EGL_KHR_no_config_context")) {
            eglTerminate(display);
            return false;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    m_display = display;
    m_config = config;
    m_platform = platform;
    return true;
}

} // namespace gpu
