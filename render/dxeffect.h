#pragma once

#include "platform/base/hresult.h"
#include "render/effect.h"

#include <QRectF>

#include <memory>

class dxengine;

namespace gpu {
class Buffer;
class Texture;
} // namespace gpu

// A pixel shader of the engine's cache (by the effect's id) drawn over the full-screen quad with
// the effect's constant block. A subclass keeps its std140 block as a member, points
// setConstantBlock() at it once, fills it before apply(), and is done:
//
//     struct Parameters { float progress; float padding[3]; };           // 16 bytes, std140
//     class fade : public dxeffect {
//     public:
//         fade() : dxeffect("fade", "0B38993E67A14998AFD3A0B328F3EB54") { setConstantBlock(&m_block, sizeof m_block); }
//     private:
//         Parameters m_block {};
//     };
class dxeffect : public effect
{
public:
    dxeffect(const QString &name, const QString &id);
    ~dxeffect() override;

    // Binds the shader, the inputs from slot 0 and the constant block, then draws into target
    // (destination in fractions, null: the whole target). The draw happens even when the shader is
    // missing, so that a requested clear still takes place. Returns the result of the shader
    // lookup, or of the constant upload when the lookup succeeded.
    virtual HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                          bool clear, const QRectF &destination = QRectF());

    // Values outside [0, 1] are ignored.
    void setProgress(float progress);
    float progress() const { return m_progress; }
    int samplerMode() const { return m_samplerMode; }
    // Draws with the shader's bottom-up variant (see shadercache): the inputs and the target hold
    // their pictures bottom-up, as composed frames do, and the shader still sees them upright.
    void setBottomUp(bool bottomUp) { m_bottomUp = bottomUp; }
    bool bottomUp() const { return m_bottomUp; }
    void setSamplerMode(int mode) { m_samplerMode = mode; }

protected:
    // The block uploaded by apply(); sizeBytes a multiple of 16. The memory stays the subclass's.
    void setConstantBlock(const void *block, int sizeBytes);

    int m_samplerMode = 2;
    bool m_bottomUp = false;
    float m_progress = 0.0f;
    const void *m_constants = nullptr;
    int m_constantsSize = 0;
    std::shared_ptr<gpu::Buffer> m_constantBuffer;
};
