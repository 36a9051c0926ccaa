// Contexts handed between threads, objects destroyed on other threads, fences.

#include "platform/gpu/gpu.h"

#include <QSemaphore>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {
// Runs the work on a thread and returns once that thread is gone entirely. QThread::wait returns
// before the thread's thread-local objects are destroyed, and one of those releases the context the
// thread still holds; a join waits for that too.
void onWorker(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

QImage pixelsOf(gpu::Texture *texture)
{
    QImage image(texture->size(), QImage::Format_ARGB32_Premultiplied);
    if (FAILED(texture->readPixels(image.rect(), image.bits(), int(image.bytesPerLine()))))
        return QImage();
    return image;
}
} // namespace

TEST(GpuDevice, PassesBetweenThreadsOnceReleased)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    auto texture = gpu::Texture::create(device, 4, 4, gpu::TextureKind::RenderTarget);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(device->isCurrent());
    device->doneCurrent();

    bool workerDrew = false;
    onWorker([&] {
        workerDrew = SUCCEEDED(device->clear(texture.get(), 1.0f, 0.0f, 0.0f, 1.0f));
        // Kept current here: the main thread cannot use the device until it is released.
    });
    EXPECT_TRUE(workerDrew);
    // The worker thread ended, and with it its hold on the context.
    EXPECT_EQ(pixelsOf(texture.get()).pixel(0, 0), 0xffff0000u);

    device->doneCurrent();
    bool released = false;
    onWorker([&] {
        if (device->makeCurrent()) {
            device->doneCurrent();
            released = !device->isCurrent();
        }
    });
    EXPECT_TRUE(released);
}

TEST(GpuDevice, BusyElsewhereFailsInsteadOfDrawing)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    auto texture = gpu::Texture::create(device, 2, 2, gpu::TextureKind::RenderTarget);
    device->doneCurrent();

    // A worker holds the context; meanwhile this thread is refused.
    QSemaphore holding;
    QSemaphore release;
    std::thread worker([&] {
        device->makeCurrent();
        holding.release();
        release.acquire();
        device->doneCurrent();
    });
    holding.acquire();
    EXPECT_FALSE(device->makeCurrent());
    EXPECT_EQ(device->clear(texture.get(), 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(gpu::Texture::create(device, 2, 2, gpu::TextureKind::RenderTarget), nullptr);
    release.release();
    worker.join();
    EXPECT_EQ(device->clear(texture.get(), 0, 0, 0, 0), S_OK);
}

TEST(GpuDevice, ObjectsDestroyedElsewhereAreDeletedWhenTheDeviceIsNextCurrent)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    auto texture = gpu::Texture::create(device, 2, 2, gpu::TextureKind::RenderTarget);
    ASSERT_NE(texture, nullptr);
    const GLuint name = texture->glTexture();
    EXPECT_TRUE(glIsTexture(name));
    onWorker([&texture] { texture.reset(); });
    ASSERT_TRUE(device->makeCurrent());
    EXPECT_FALSE(glIsTexture(name));
}

TEST(GpuDevice, FenceSignalsOnceTheWorkIsDone)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    auto texture = gpu::Texture::create(device, 64, 64, gpu::TextureKind::RenderTarget);
    device->clear(texture.get(), 0, 1, 0, 1);
    gpu::Fence fence(device);
    ASSERT_TRUE(fence.isValid());
    EXPECT_EQ(fence.wait(5000), S_OK);
    EXPECT_EQ(fence.poll(), S_OK);
}

TEST(GpuDevice, TextureKindsAllowOnlyTheirAccess)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    gpu::MappedTexture mapped;
    auto target = gpu::Texture::create(device, 3, 2, gpu::TextureKind::RenderTarget);
    EXPECT_EQ(target->map(gpu::MapAccess::WriteDiscard, mapped), E_INVALIDARG);
    auto dynamic = gpu::Texture::create(device, 3, 2, gpu::TextureKind::Dynamic);
    EXPECT_EQ(dynamic->map(gpu::MapAccess::Read, mapped), E_INVALIDARG);
    ASSERT_EQ(dynamic->map(gpu::MapAccess::WriteDiscard, mapped), S_OK);
    EXPECT_EQ(mapped.rowPitch, 12);
    EXPECT_EQ(dynamic->map(gpu::MapAccess::WriteDiscard, mapped), E_FAIL); // already mapped
    dynamic->unmap();
    EXPECT_EQ(device->setRenderTarget(dynamic.get()), E_INVALIDARG);
    auto staging = gpu::Texture::create(device, 3, 2, gpu::TextureKind::Staging);
    EXPECT_FALSE(staging->canSample());
    EXPECT_EQ(staging->framebuffer(), 0u);
    EXPECT_EQ(gpu::Texture::create(device, 0, 2, gpu::TextureKind::RenderTarget), nullptr);
    EXPECT_EQ(gpu::Texture::create(device, 1 << 20, 2, gpu::TextureKind::RenderTarget), nullptr);
    quint32 pixel = 0;
    EXPECT_EQ(target->readPixels(QRect(2, 1, 2, 1), &pixel, 8), E_INVALIDARG);
}

// A replace leaves nothing of the earlier picture: the rectangle gets the new pixels, every other
// pixel turns transparent black, whichever kind the texture is.
TEST(GpuDevice, ReplaceWritesTheRectangleAndClearsTheRest)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    const QSize size(7, 5);
    const QRect rect(2, 1, 4, 3);
    QImage old(size, QImage::Format_ARGB32_Premultiplied);
    old.fill(0xff102030u);
    QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(40 * x, 60 * y, 200, 255));
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            whole.setPixel(x, y, qRgba(200, 30 * x, 50 * y, 255));
    for (gpu::TextureKind kind :
         {gpu::TextureKind::RenderTarget, gpu::TextureKind::Dynamic, gpu::TextureKind::Staging}) {
        auto texture = gpu::Texture::create(device, size.width(), size.height(), kind);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->upload(old.rect(), old.constBits(), int(old.bytesPerLine())), S_OK);
        for (const QRect &where : {rect, QRect(QPoint(0, 0), size)}) {
            const QImage &pixels = where.size() == size ? whole : picture;
            ASSERT_EQ(texture->replace(where, pixels.constBits(), int(pixels.bytesPerLine())), S_OK);
            QImage expected(size, QImage::Format_ARGB32_Premultiplied);
            expected.fill(0);
            for (int y = 0; y < where.height(); ++y)
                for (int x = 0; x < where.width(); ++x)
                    expected.setPixel(where.x() + x, where.y() + y, pixels.pixel(x, y));
            EXPECT_EQ(pixelsOf(texture.get()), expected) << int(kind) << " " << where.width();
        }
        EXPECT_EQ(texture->replace(QRect(5, 0, 4, 1), picture.constBits(), int(picture.bytesPerLine())), E_INVALIDARG);
    }
}

// A flipped read gives the rectangle's rows last to first, across bands of rows and with a wider
// row pitch, for a render target as for a staging texture; a rectangle outside is refused.
TEST(GpuDevice, FlippedReadTurnsTheRowsOver)
{
    auto device = gpu::Device::create();
    ASSERT_NE(device, nullptr);
    const QSize size(9, 75);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgba(20 * x, 3 * y, 255 - 3 * y, 255));
    const QRect rect(1, 2, 7, 70);
    const QImage expected = picture.copy(rect).mirrored(false, true);
    for (gpu::TextureKind kind : {gpu::TextureKind::RenderTarget, gpu::TextureKind::Staging}) {
        auto texture = gpu::Texture::create(device, size.width(), size.height(), kind);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->upload(picture.rect(), picture.constBits(), int(picture.bytesPerLine())), S_OK);
        QImage read(rect.width() + 3, rect.height(), QImage::Format_ARGB32_Premultiplied);
        read.fill(0);
        ASSERT_EQ(texture->readPixelsFlipped(rect, read.bits(), int(read.bytesPerLine())), S_OK) << int(kind);
        EXPECT_EQ(read.copy(QRect(QPoint(0, 0), rect.size())), expected) << int(kind);
        EXPECT_EQ(texture->readPixelsFlipped(QRect(0, 70, 9, 6), read.bits(), int(read.bytesPerLine())), E_INVALIDARG);
    }
}
