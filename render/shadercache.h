#pragma once

#include "platform/base/hresult.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace gpu {
class Device;
class Shader;
} // namespace gpu

// The pixel shaders one engine has loaded, by id exactly as asked ("{4DA720E8-...}" and
// "4DA720E8..." are two entries of one resource). Only successful loads are kept, so a missing
// shader is looked for again on every request. Used on its engine's thread only.
//
// Every shader is written for pictures whose memory row 0 is the top of the picture. The bottom-up
// variant of a shader draws the same picture turned upside down from inputs turned upside down: it
// reads its texture coordinate and every sample at v' = 1 - v, so its arithmetic (bands, angles,
// directions) still sees the picture upright. A composed frame (kept bottom-up) then goes through a
// chain of such shaders as it is, without an upright copy made before and a copy turned back after.
class shadercache
{
public:
    enum class Variant { AsWritten, BottomUp };

    explicit shadercache(const std::shared_ptr<gpu::Device> &device);
    ~shadercache();
    shadercache(const shadercache &) = delete;
    shadercache &operator=(const shadercache &) = delete;

    HRESULT shader(const QString &id, std::shared_ptr<gpu::Shader> &shader, Variant variant = Variant::AsWritten);
    // ":/" + the id without "{", "}" and "-" + ".shader"; letter case is kept.
    static QString resourceName(const QString &id);
    // The bottom-up variant's source. E_NOTIMPL for a shader that reaches pixels other than through
    // its interpolated "uv" and texture(): window positions, texel fetches and screen derivatives
    // would need the target's height, which a pixel shader does not know.
    static HRESULT bottomUpSource(const QByteArray &source, QByteArray &variant);
    int size() const { return int(m_shaders.size()); }

private:
    std::shared_ptr<gpu::Device> m_device;
    QHash<QString, std::shared_ptr<gpu::Shader>> m_shaders;
};
