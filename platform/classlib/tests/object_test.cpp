/*
 * Checks the runtime class records that the declaration macros build. Each record holds a class
 * name, a base pointer, a schema and an optional factory. IsKindOf walks the base pointers, and a
 * class can be looked up and made by its exact name.
 */
#include "platform/classlib/object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
protected:
    // The protected constructor still lets the DYNCREATE factory build a CCircle.
    CCircle() = default;  // made only by the factory
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CUnrelated : public CObject {
    DECLARE_DYNCREATE(CUnrelated)
};
IMPLEMENT_DYNCREATE(CUnrelated, CObject)

TEST(ObjectTest, RuntimeClassRecordsNameBaseAndSchema) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CCircle);
    EXPECT_STREQ(cls->m_lpszClassName, "CCircle");
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CShape));
    EXPECT_EQ(RUNTIME_CLASS(CShape)->m_pBaseClass, RUNTIME_CLASS(CObject));
    // DYNAMIC and DYNCREATE classes carry kNoSchema, which is also why IsSerializable below is
    // false.
    EXPECT_EQ(cls->m_wSchema, kNoSchema);
    // DECLARE_DYNAMIC registers no factory, so CShape cannot be made from its record.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->m_pfnCreateObject, nullptr);
}

TEST(ObjectTest, IsKindOfFollowsTheBaseChain) {
    std::unique_ptr<CObject> circle(RUNTIME_CLASS(CCircle)->CreateObject());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetRuntimeClass(), RUNTIME_CLASS(CCircle));
    EXPECT_TRUE(circle->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(circle->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(circle->IsKindOf(RUNTIME_CLASS(CObject)));
    // CUnrelated shares only CObject with CCircle, so the base chain never reaches it.
    EXPECT_FALSE(circle->IsKindOf(RUNTIME_CLASS(CUnrelated)));
    EXPECT_FALSE(circle->IsSerializable());
}

TEST(ObjectTest, CreationByName) {
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CUnrelated"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CUnrelated)));
    EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
    // Known but without a factory, unknown, wrong case, null: nothing made.
    EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    // Name lookup matches case exactly, so "ccircle" finds nothing.
    EXPECT_EQ(CRuntimeClass::CreateObject("ccircle"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
}

}  // namespace
