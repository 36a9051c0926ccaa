// The UI library's pixmap cache and icon painting against Qt's own pixmap cache, which a user of Qt
// would use instead: one cached lookup (the cost of painting a button in a steady state), one
// insertion, and a full icon render that misses the cache, each at three icon sizes.
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/icons/cresourcecache.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QPixmap pixmapOfSide(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::red);
    return pixmap;
}

QString keyOf(int i)
{
    return QStringLiteral("CIcon-:/svg/icon-%1-original-original-1.25-30-30-1)").arg(i);
}

void ResourceCacheFind(benchmark::State &state)
{
    CResourceCache cache;
    const QPixmap pixmap = pixmapOfSide(int(state.range(0)));
    for (int i = 0; i < 200; ++i)
        cache.insert(keyOf(i), pixmap);
    QPixmap out;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find(keyOf(i % 200), &out));
        ++i;
    }
}

void QtPixmapCacheFind(benchmark::State &state)
{
    QPixmapCache::clear();
    const QPixmap pixmap = pixmapOfSide(int(state.range(0)));
    for (int i = 0; i < 200; ++i)
        QPixmapCache::insert(keyOf(i), pixmap);
    QPixmap out;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QPixmapCache::find(keyOf(i % 200), &out));
        ++i;
    }
}

void ResourceCacheInsert(benchmark::State &state)
{
    CResourceCache cache;
    const QPixmap pixmap = pixmapOfSide(int(state.range(0)));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.insert(keyOf(i++ % 1000), pixmap));
}

void QtPixmapCacheInsert(benchmark::State &state)
{
    QPixmapCache::clear();
    const QPixmap pixmap = pixmapOfSide(int(state.range(0)));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(QPixmapCache::insert(keyOf(i++ % 1000), pixmap));
}

// An SVG icon rendered from scratch (a cache miss) against a cached paint of the same icon.
void IconPaintMiss(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("b.svg"));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
               "<path d='M2 2L14 14M14 2L2 14' stroke='black' stroke-width='2'/></svg>");
    file.close();
    CIcon *icon = CIconRepo::instance().icon(name);
    const int side = int(state.range(0));
    for (auto _ : state) {
        CIconRepo::instance().pixmapCache()->clear();
        benchmark::DoNotOptimize(icon->pixmap(1.0, QSize(side, side), QColor(), CIcon::Normal));
    }
}

void IconPaintHit(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("c.svg"));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
               "<path d='M2 2L14 14M14 2L2 14' stroke='black' stroke-width='2'/></svg>");
    file.close();
    CIcon *icon = CIconRepo::instance().icon(name);
    const int side = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(icon->pixmap(1.0, QSize(side, side), QColor(), CIcon::Normal));
}

} // namespace

BENCHMARK(ResourceCacheFind)->Arg(16)->Arg(48)->Arg(128);
BENCHMARK(QtPixmapCacheFind)->Arg(16)->Arg(48)->Arg(128);
BENCHMARK(ResourceCacheInsert)->Arg(16)->Arg(48)->Arg(128);
BENCHMARK(QtPixmapCacheInsert)->Arg(16)->Arg(48)->Arg(128);
BENCHMARK(IconPaintMiss)->Arg(16)->Arg(48)->Arg(128);
BENCHMARK(IconPaintHit)->Arg(16)->Arg(48)->Arg(128);
