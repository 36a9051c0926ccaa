// Reuse, reference counts and size changes of the engine's target pool.

#include "platform/gpu/gpu.h"
#include "render/rendertargetpool.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

namespace {
// The caller receives the one reference that acquire() hands out and has to give it back, by
// release() or through a rendertargetptr. EXPECT is used because gtest's ASSERT macros only work
// in functions that return void, so a failed acquire is recorded and the test runs on.
rendertarget *acquired(rendertargetpool *pool, int kind = rendertarget::RenderTarget)
{
    rendertarget *target = nullptr;
    EXPECT_EQ(pool->acquire(&target, kind), S_OK);
    return target;
}
} // namespace

TEST(RenderTargetPool, ReusesReleasedTargetsOfTheStandardSizeAndKind)
{
    // The size of the context becomes the standard size of the engine's pool, so acquire() needs
    // no size of its own.
    kvtest::GlContext gl(QSize(16, 8));
    ASSERT_TRUE(gl.isValid());
    rendertargetpool *pool = gl.engine()->targetPool();
    rendertarget *first = acquired(pool);
    rendertarget *second = acquired(pool);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->width(), 16);
    EXPECT_EQ(first->height(), 8);
    EXPECT_EQ(first->rect(), QRect(0, 0, 16, 8));
    // The aspect comes from the used rectangle: 16 / 8 = 2.0.
    EXPECT_DOUBLE_EQ(first->aspect(), 2.0);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(pool->liveCount(), 2);

    // A height of zero cannot be a divisor; aspect() answers with the fixed value 99999.0 instead.
    first->setRect(QRect(0, 0, 3, 0));
    EXPECT_DOUBLE_EQ(first->aspect(), 99999.0);
    first->release();
    EXPECT_EQ(pool->freeCount(), 1);
    // The live count covers free targets as well as held ones: first is free, second is still
    // held.
    EXPECT_EQ(pool->liveCount(), 2);
    // A staging request does not take the free render target.
    rendertarget *staging = acquired(pool, rendertarget::Staging);
    EXPECT_NE(staging, first);
    EXPECT_EQ(staging->renderTargetView(), nullptr);
    EXPECT_EQ(staging->shaderResourceView(), nullptr);
    EXPECT_TRUE(staging->texture()->cpuReadable());
    rendertarget *again = acquired(pool);
    EXPECT_EQ(again, first);
    // Its used rectangle was reset on release.
    EXPECT_TRUE(again->rect().isNull());
    again->release();
    second->release();
    staging->release();
    // Free targets of both kinds are counted together: first (under the name again), second and
    // staging.
    EXPECT_EQ(pool->freeCount(), 3);
}

TEST(RenderTargetPool, ReferencesKeepATargetOutOfTheFreeList)
{
    kvtest::GlContext gl(QSize(8, 8));
    ASSERT_TRUE(gl.isValid());
    rendertargetpool *pool = gl.engine()->targetPool();
    rendertarget *target = acquired(pool);
    // The count goes from 1 to 2, so the next release only brings it back to 1 and the target can
    // still be read. Only the release that reaches zero hands it to the free list.
    target->addRef();
    target->release();
    EXPECT_EQ(pool->freeCount(), 0);
    EXPECT_EQ(target->refCount(), 1);
    target->release();
    EXPECT_EQ(pool->freeCount(), 1);
}

TEST(RenderTargetPool, OddSizesAreDestroyedOnTheirLastRelease)
{
    kvtest::GlContext gl(QSize(8, 8));
    ASSERT_TRUE(gl.isValid());
    rendertargetpool *pool = gl.engine()->targetPool();
    rendertarget *odd = nullptr;
    // 5x3 differs from the pool's 8x8, so this target counts as live but cannot serve a later
    // acquire(); its last release ends it, and odd must not be used after that.
    ASSERT_EQ(pool->createTarget(&odd, 5, 3), S_OK);
    EXPECT_EQ(odd->kind(), rendertarget::RenderTarget);
    EXPECT_NE(odd->renderTargetView(), nullptr);
    EXPECT_EQ(pool->liveCount(), 1);
    odd->release();
    EXPECT_EQ(pool->liveCount(), 0);
    EXPECT_EQ(pool->freeCount(), 0);

    rendertarget *destroyed = nullptr;
    ASSERT_EQ(pool->createTarget(&destroyed, 5, 3), S_OK);
    // destroyTarget() takes the place of the last release: the reference is still held here and no
    // release may follow.
    pool->destroyTarget(destroyed);
    EXPECT_EQ(pool->liveCount(), 0);
}

TEST(RenderTargetPool, SizeChangeOrphansHeldTargetsAndDestroysFreeOnes)
{
    kvtest::GlContext gl(QSize(8, 4));
    ASSERT_TRUE(gl.isValid());
    rendertargetpool *pool = gl.engine()->targetPool();
    rendertarget *held = acquired(pool);
    rendertarget *halfSize = nullptr;
    ASSERT_EQ(pool->createTarget(&halfSize, 4, 2), S_OK);
    // held is still out, so this acquire makes a second standard target, which is then left free.
    // The three live targets are held, halfSize and this one.
    acquired(pool)->release();
    ASSERT_EQ(pool->freeCount(), 1);

    pool->setSize(8, 4); // unchanged: nothing happens
    EXPECT_EQ(pool->freeCount(), 1);
    EXPECT_EQ(pool->liveCount(), 3);

    // The three live targets split up: the free one is destroyed, and the two held ones move from
    // the live count to the orphan count, whatever their size was.
    pool->setSize(6, 6);
    EXPECT_EQ(pool->freeCount(), 0);
    EXPECT_EQ(pool->liveCount(), 0);
    EXPECT_EQ(pool->orphanCount(), 2);
    EXPECT_TRUE(held->isOrphaned());

    // The holders still draw into and read their targets.
    auto white = gl.upload(kvtest::solidImage(QSize(8, 4), 0xffffffff));
    ASSERT_NE(white, nullptr);
    ASSERT_EQ(held->texture()->copyFrom(*white, QRect(0, 0, 8, 4), QPoint(0, 0)), S_OK);
    // Pixel (7, 3) is the far corner of 8x4, so the whole old area must still be there after the
    // change to 6x6.
    EXPECT_EQ(gl.readBack(held->texture()).pixel(7, 3), 0xffffffffu);

    // An orphan never returns to the free list, even at the new size.
    held->release();
    halfSize->release();
    EXPECT_EQ(pool->orphanCount(), 0);
    EXPECT_EQ(pool->freeCount(), 0);
    rendertarget *fresh = acquired(pool);
    EXPECT_EQ(fresh->width(), 6);
    fresh->release();
}

TEST(RenderTargetPool, TargetsOutliveTheirPool)
{
    kvtest::GlContext gl(QSize(4, 4));
    ASSERT_TRUE(gl.isValid());
    rendertarget *kept = nullptr;
    {
        // The pool ends with this block while kept still holds its reference; gl is declared
        // outside because the device has to outlast both.
        rendertargetpool pool(gl.device());
        pool.setSize(4, 4);
        ASSERT_EQ(pool.acquire(&kept), S_OK);
    }
    // The pool clears the back pointer when it goes, so the later release does not reach into a
    // destroyed pool.
    EXPECT_EQ(kept->pool(), nullptr);
    EXPECT_EQ(kept->width(), 4);
    kept->release(); // destroys it without a pool
}

TEST(RenderTargetPool, CopyToNeedsTheSamePoolAndSize)
{
    kvtest::GlContext gl(QSize(4, 2));
    ASSERT_TRUE(gl.isValid());
    rendertargetpool *pool = gl.engine()->targetPool();
    rendertargetptr source(acquired(pool));
    rendertargetptr copy(acquired(pool));
    const QImage picture = kvtest::solidImage(QSize(4, 2), qRgba(10, 20, 30, 40));
    ASSERT_EQ(source->texture()->upload(picture.rect(), picture.constBits(), int(picture.bytesPerLine())), S_OK);
    ASSERT_EQ(source->copyTo(copy.get()), S_OK);
    EXPECT_EQ(gl.readBack(copy->texture()), picture);

    rendertarget *odd = nullptr;
    ASSERT_EQ(pool->createTarget(&odd, 3, 2), S_OK);
    rendertargetptr oddHolder(odd);
    EXPECT_EQ(source->copyTo(odd), E_INVALIDARG);
    // This pool has the same 4x2 size, so only the difference of pools can make the copy fail; the
    // 3x2 target above tests the size alone.
    rendertargetpool other(gl.device());
    other.setSize(4, 2);
    rendertarget *foreign = nullptr;
    ASSERT_EQ(other.acquire(&foreign), S_OK);
    EXPECT_EQ(source->copyTo(foreign), E_INVALIDARG);
    foreign->release();
}

TEST(RenderTargetPool, UsageCountsLiveTargets)
{
    kvtest::GlContext gl(QSize(10, 10));
    ASSERT_TRUE(gl.isValid());
    rendertargetpool *pool = gl.engine()->targetPool();
    rendertargetptr a(acquired(pool));
    rendertargetptr b(acquired(pool));
    pool->updateUsage();
    // Two live targets of 10x10 pixels at 4 bytes each make 800 bytes. The figure is read after
    // updateUsage(), while a and b still hold their targets.
    EXPECT_EQ(pool->usageBytes(), 2 * 10 * 10 * 4);
}
