/*
 * Checks run-time types by walking linked class descriptors towards the root.
 */
#include "ui/platform/object.h"

const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), nullptr, nullptr};

const CRuntimeClass *CObject::GetRuntimeClass() const { return &classCObject; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass *base) const
{
    // Starts at this, so a class counts as derived from itself.
    for (const CRuntimeClass *c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}
