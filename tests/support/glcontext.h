#pragma once

#include "platform/gpu/gpu.h"
#include "render/dxengine.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <initializer_list>
#include <memory>

namespace kvtest {

// A working engine on the headless EGL context, and the few steps a drawing test needs:
//
//     kvtest::GlContext gl;
//     ASSERT_TRUE(gl.isValid());
//     auto input = gl.upload(picture);
//     Block block{...};                                     // the shader's std140 constants
//     QImage out = gl.render("0B38993E67A14998AFD3A0B328F3EB54", {input.get()}, &block, sizeof block,
//                            picture.size());
//     EXPECT_LE(kvtest::maxChannelDifference(out, expected), 1);
//
// Pictures are QImage::Format_ARGB32_Premultiplied, rows in memory order both ways (row 0 of the
// image is row 0 of the texture, v = 0).
class GlContext
{
public:
    explicit GlContext(const QSize &outputSize = QSize(64, 64));
    ~GlContext();

    bool isValid() const { return m_engine != nullptr; }
    const std::shared_ptr<gpu::Device> &device() const { return m_device; }
    dxengine *engine() const { return m_engine.get(); }

    // A render-target texture holding the picture.
    std::shared_ptr<gpu::Texture> upload(const QImage &image) const;
    // A render-target texture cleared to transparent black.
    std::shared_ptr<gpu::Texture> createTarget(const QSize &size) const;
    QImage readBack(gpu::Texture *texture) const;

    // Draws the pixel shader of the id over the whole of a new cleared target of outputSize with
    // the inputs at t0, t1, ... and the constant block, and reads the target back. Null image
    // when the shader cannot be loaded or the draw fails.
    QImage render(const QString &shaderId, std::initializer_list<gpu::Texture *> inputs, const void *constants,
                  int constantsSize, const QSize &outputSize, int samplerMode = 2) const;

private:
    std::shared_ptr<gpu::Device> m_device;
    std::unique_ptr<dxengine> m_engine;
};

// A picture of one premultiplied colour.
QImage solidImage(const QSize &size, QRgb premultipliedColor);
// The largest difference of any channel of any pixel; a large number when the sizes differ.
int maxChannelDifference(const QImage &a, const QImage &b);

} // namespace kvtest
