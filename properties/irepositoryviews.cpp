/*
 * Holds the registered view provider in one unowned pointer, null until one is set.
 */
#include "properties/irepositoryviews.h"

namespace {

IRepositoryViews *g_views = nullptr;

} // namespace

IRepositoryViews *IRepositoryViews::instance()
{
    return g_views;
}

void IRepositoryViews::setInstance(IRepositoryViews *views)
{
    g_views = views;
}
