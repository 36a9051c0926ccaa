/*
 * Fills a reference-counted collection with pointers to animations on the stack. The collection
 * keeps them in the order added, a repeated one included, and hands back the same addresses. It
 * starts with one reference, held by the caller, and is deleted when release() brings the count to
 * 0.
 */
#include "titles/textanimation.h"
#include "titles/textanimationcollection.h"

#include <gtest/gtest.h>

TEST(TextAnimationCollection, KeepsAnimationsInOrderWithoutOwningThem)
{
    TextAnimation first;
    TextAnimation second;
    TextAnimationCollection *collection = nullptr;
    ASSERT_EQ(createTextAnimationCollection(&collection), S_OK);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->count(), 0);
    collection->add(&first);
    collection->add(&second);
    collection->add(&first);
    EXPECT_EQ(collection->count(), 3);
    EXPECT_EQ(collection->at(0), &first);
    EXPECT_EQ(collection->at(1), &second);
    EXPECT_EQ(collection->at(2), &first);
    EXPECT_EQ(collection->at(3), nullptr);

    EXPECT_EQ(collection->addRef(), 2);
    EXPECT_EQ(collection->release(), 1);
    EXPECT_EQ(collection->release(), 0); // deleted here (ASan builds catch a leak or a double free)
}

TEST(TextAnimationCollection, CreateRejectsANullOutput)
{
    EXPECT_EQ(createTextAnimationCollection(nullptr), E_INVALIDARG);
}
