#include "uilib/style/cdrawable.h"

#include "uilib/style/cstyle.h"

#include <QCoreApplication>

CDrawable::CDrawable(int styleType)
    : m_styleType(styleType)
{
    CStyle::instance()->registerDrawable(this);
}

CDrawable::~CDrawable()
{
    // While the application shuts down the registry may already be gone.
    if (QCoreApplication::closingDown())
        return;
    if (CStyle *registry = CStyle::existingInstance())
        registry->unregisterDrawable(this);
}

void CDrawable::setStyleType(int styleType)
{
    if (styleType == m_styleType)
        return;
    m_styleType = styleType;
    applyStyle();
}
