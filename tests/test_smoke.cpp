/*
 * Builds a small named class in memory, parses it and checks only the opening characters of its
 * listing.
 */
#include <gtest/gtest.h>

#include "class_builder.h"
#include "test_support.h"

TEST(Smoke, MinimalClassLists) {
    ClassBuilder b;
    b.this_class = b.class_named("Hello");
    b.super_class = b.class_named("java/lang/Object");
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    std::string s = list_class(c.model);
    EXPECT_EQ(s.substr(0, 36), "Class:               Hello\nSuper Cl");
}
