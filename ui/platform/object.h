// The root class with the runtime class information that dynamic creation
// needs.
#pragma once

class CObject;

struct CRuntimeClass {
    const char *m_lpszClassName;
    int m_nObjectSize;
    // Null for classes set up with IMPLEMENT_DYNAMIC, which passes nullptr as create.
    CObject *(*m_pfnCreateObject)();
    const CRuntimeClass *m_pBaseClass;

    // Null for classes without dynamic creation.
    CObject *CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass *base) const;
};

class CObject {
public:
    virtual const CRuntimeClass *GetRuntimeClass() const;
    virtual ~CObject() = default;
    // GetRuntimeClass is virtual, so the test uses the object's real class and not the static type
    // of the pointer.
    bool IsKindOf(const CRuntimeClass *c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

    static const CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// The macro leaves the access at public, so members that follow it in a class are public until the
// next specifier.
#define DECLARE_DYNAMIC(name) \
public: \
    static const CRuntimeClass class##name; \
    const CRuntimeClass *GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name) \
    static CObject *CreateObject();

// The record holds the address of the base's record, so the base must have been declared with
// these macros or hold such a member itself.
#define IMPLEMENT_RUNTIMECLASS(name, base, create) \
    const CRuntimeClass name::class##name = {#name, (int)sizeof(name), create, RUNTIME_CLASS(base)}; \
    const CRuntimeClass *name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS(name, base, nullptr)

// Needs a constructor callable without arguments; the caller owns the object that new returns.
#define IMPLEMENT_DYNCREATE(name, base) \
    CObject *name::CreateObject() { return new name; } \
    IMPLEMENT_RUNTIMECLASS(name, base, name::CreateObject)
